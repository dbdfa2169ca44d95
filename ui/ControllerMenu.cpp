#include "ui/ControllerMenu.h"

#include "settings/Settings.h"
#include "ui/Application.h"
#include "ui/CylinderForm.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <string>

namespace cylgen {

namespace {

TController SavedController(const TCylinderForm& form)
{
    TController controller = TController::LinuxCnc;
    for (const auto& [key, value] : LoadSection(form.SettingsPath(), ControllerSettingsSection))
        if (key == ControllerSettingsKey)
            if (const TControllerProfile* profile = FindControllerProfile(value))
                controller = profile->Id;
    return controller;
}

QMenu* ViewMenu(TCylinderForm& form)
{
    for (QMenu* menu : form.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (menu->objectName() == QStringLiteral("View1"))
            return menu;
    QMenu* view = form.AddMenuBeforeHelp(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("View1"));
    return view;
}

}  // namespace

void ChooseController(TCylinderForm& form, TController controller)
{
    form.Session().SetController(controller);
    if (QMenu* menu = form.findChild<QMenu*>(QStringLiteral("Controller1")))
        for (QAction* item : menu->actions())
            item->setChecked(item->data().toInt() == static_cast<int>(controller));
    try {
        // A new user's configuration folder is made by the first save, which may be this one.
        MakeSettingsFolder(form.SettingsPath());
        // The section's other keys (how the roughing is written) stay as they are.
        TSectionKeys keys = LoadSection(form.SettingsPath(), ControllerSettingsSection);
        std::erase_if(keys, [](const auto& key) { return key.first == ControllerSettingsKey; });
        keys.insert(keys.begin(), {ControllerSettingsKey, std::string(ProfileOf(controller).Name)});
        SaveSection(form.SettingsPath(), ControllerSettingsSection, keys);
    } catch (const std::exception&) {
        // The choice is a convenience: a file that cannot be written is reported when the inputs are saved
        // into it, once, not again here.
    }
    form.Regenerate();
}

QMenu* AddControllerMenu(TCylinderForm& form)
{
    QMenu* view = ViewMenu(form);
    QMenu* menu = view->addMenu(QStringLiteral("Controller"));
    menu->setObjectName(QStringLiteral("Controller1"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const TController saved = SavedController(form);
    for (const TControllerProfile& profile : ControllerProfiles()) {
        QAction* item = menu->addAction(QString::fromUtf8(profile.DisplayName));
        item->setObjectName(QString::fromUtf8(profile.Name));
        item->setCheckable(true);
        item->setData(static_cast<int>(profile.Id));
        item->setChecked(profile.Id == saved);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, &form,
                         [&form, id = profile.Id] { Guarded([&] { ChooseController(form, id); }); });
    }
    if (saved != form.Session().Controller()) {
        form.Session().SetController(saved);
        Guarded([&] { form.Regenerate(); });  // a job the controller cannot take is told, the window still opens
    }
    return menu;
}

}  // namespace cylgen
