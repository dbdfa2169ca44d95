#include "ui/ControllerMenu.h"

#include "settings/Settings.h"
#include "ui/Application.h"
#include "ui/CylinderForm.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <string>

namespace cylgen {

namespace {

// The key beside the controller's name that says whether the roughing is written as its cycle.
constexpr const char* RoughingCycleSettingsKey = "RoughingCycle";

bool SavedRoughingCycle(const TCylinderForm& form)
{
    bool on = false;
    for (const auto& [key, value] : LoadSection(form.SettingsPath(), ControllerSettingsSection))
        if (key == RoughingCycleSettingsKey)
            on = !value.empty() && value != "0";
    return on;
}

// Saves one key of the controller's section, the others as they are.
void SaveControllerKey(TCylinderForm& form, const char* name, const std::string& value)
{
    try {
        // A new user's configuration folder is made by the first save, which may be this one.
        MakeSettingsFolder(form.SettingsPath());
        TSectionKeys keys = LoadSection(form.SettingsPath(), ControllerSettingsSection);
        const auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& key) { return key.first == name; });
        if (it != keys.end())
            it->second = value;
        else
            keys.emplace_back(name, value);
        SaveSection(form.SettingsPath(), ControllerSettingsSection, keys);
    } catch (const std::exception&) {
        // The choice is a convenience: a file that cannot be written is reported when the inputs are saved
        // into it, once, not again here.
    }
}

// The roughing-cycle item follows the controller: greyed, saying why, where the controller has no cycle.
void UpdateCycleItem(TCylinderForm& form)
{
    QAction* item = form.findChild<QAction*>(QStringLiteral("RoughingCycle1"));
    if (!item)
        return;
    const TControllerProfile& profile = ProfileOf(form.Session().Controller());
    const bool has = profile.Dialect.CycleWords != TCycleWords::None;
    item->setEnabled(has);
    const QString tip =
        has ? QStringLiteral("Write the roughing as the controller's own cycle: G71, and G70 for the finishing cut. "
                             "The preview draws and checks every move of the cycle as cylgen expands it.")
            : QString::fromUtf8(profile.DisplayName) +
                  QStringLiteral(" has no roughing cycle: the roughing is written as moves.");
    item->setToolTip(tip);
    item->setStatusTip(tip);
}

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
    SaveControllerKey(form, ControllerSettingsKey, std::string(ProfileOf(controller).Name));
    UpdateCycleItem(form);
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
    // Beside it, how the roughing is written.
    QAction* cycle = view->addAction(QStringLiteral("Roughing as the Controller's Cycle (G71/G70)"));
    cycle->setObjectName(QStringLiteral("RoughingCycle1"));
    cycle->setCheckable(true);
    view->setToolTipsVisible(true);
    const bool cycleSaved = SavedRoughingCycle(form);
    cycle->setChecked(cycleSaved);
    QObject::connect(cycle, &QAction::toggled, &form, [&form](bool on) {
        Guarded([&] {
            form.Session().SetRoughingCycle(on);
            SaveControllerKey(form, RoughingCycleSettingsKey, on ? "1" : "0");
            form.Regenerate();
        });
    });
    const bool changed = saved != form.Session().Controller() || cycleSaved != form.Session().RoughingCycle();
    form.Session().SetController(saved);
    form.Session().SetRoughingCycle(cycleSaved);
    UpdateCycleItem(form);
    if (changed)
        Guarded([&] { form.Regenerate(); });  // a job the controller cannot take is told, the window still opens
    return menu;
}

}  // namespace cylgen
