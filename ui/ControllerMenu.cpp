#include "ui/ControllerMenu.h"

#include "settings/SettingsFile.h"
#include "ui/Application.h"
#include "ui/CylinderForm.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <optional>
#include <string>

namespace cylgen {

namespace {

// The controller the settings file keeps, LinuxCNC when it keeps none; `unknown` gets a name it keeps that
// names no controller.
TController SavedController(const TCylinderForm& form, std::string& unknown)
{
    const std::optional<std::string> name = form.Settings().Value(ControllerSection, ControllerKey);
    if (!name || name->empty())
        return TController::LinuxCnc;
    if (const TControllerProfile* profile = FindControllerProfile(*name))
        return profile->Id;
    unknown = *name;
    return TController::LinuxCnc;
}

QMenu* ViewMenu(TCylinderForm& form)
{
    for (QMenu* menu : form.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (menu->objectName() == QStringLiteral("View1"))
            return menu;
    QMenu* view = form.AddMenuBeforeHelp(QStringLiteral("&View"));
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
    // A name the settings file kept that names no controller is replaced by the choice, and no longer told.
    for (const char* name : {"UnknownController1", "UnknownControllerSeparator1"})
        if (QAction* note = form.findChild<QAction*>(QString::fromLatin1(name)))
            note->setVisible(false);
    form.Settings().SaveSection(ControllerSection,
                                {{std::string(ControllerKey), std::string(ProfileOf(controller).Name)}});
    form.Regenerate();
}

QMenu* AddControllerMenu(TCylinderForm& form)
{
    QMenu* view = ViewMenu(form);
    QMenu* menu = view->addMenu(QStringLiteral("Controller"));
    menu->setObjectName(QStringLiteral("Controller1"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    std::string unknown;
    const TController saved = SavedController(form, unknown);
    if (!unknown.empty()) {
        // Told where the user looks for the controller, and on standard error for a start from a terminal;
        // no box stops the start.
        QAction* note =
            menu->addAction(QStringLiteral("Unknown controller \"%1\" in the settings file: %2 is used")
                                .arg(QString::fromStdString(unknown), QString::fromUtf8(ProfileOf(saved).DisplayName)));
        note->setObjectName(QStringLiteral("UnknownController1"));
        note->setEnabled(false);
        WriteStandardErrorLine("warning: " + UnknownControllerNote(form.Settings().ReadFrom(), unknown,
                                                                   ControllerNameList(), ProfileOf(saved).Name));
        menu->addSeparator()->setObjectName(QStringLiteral("UnknownControllerSeparator1"));
    }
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
