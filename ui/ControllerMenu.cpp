#include "ui/ControllerMenu.h"

#include "settings/IniFile.h"
#include "settings/Job.h"
#include "settings/SettingsFile.h"
#include "ui/Application.h"
#include "ui/CylinderForm.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>
#include <string>

namespace cylgen {

namespace {

bool SavedRoughingCycle(const TCylinderForm& form)
{
    const std::optional<std::string> value = form.Settings().Value(ControllerSection, RoughingCycleKey);
    return value && RoughingCycleOn(*value);
}

// Saves one key of the controller's section, the others as they are.
void SaveControllerKey(TCylinderForm& form, std::string_view name, const std::string& value)
{
    TSectionKeys keys = form.Settings().Section(ControllerSection);
    const auto it =
        std::find_if(keys.begin(), keys.end(), [&](const auto& key) { return ini::EqualsNoCase(key.first, name); });
    if (it != keys.end())
        it->second = value;
    else
        keys.emplace_back(std::string(name), value);
    form.Settings().SaveSection(ControllerSection, keys);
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
    SaveControllerKey(form, ControllerKey, std::string(ProfileOf(controller).Name));
    // An opened job brings its way of writing the roughing with its controller: the item and the file follow.
    if (QAction* cycle = form.findChild<QAction*>(QStringLiteral("RoughingCycle1"))) {
        const QSignalBlocker quiet(cycle);
        cycle->setChecked(form.Session().RoughingCycle());
    }
    if (SavedRoughingCycle(form) != form.Session().RoughingCycle())
        SaveControllerKey(form, RoughingCycleKey, form.Session().RoughingCycle() ? "1" : "0");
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
    // The form took the controller and the way the roughing is written from the settings file when it read it.
    const TController saved = form.Session().Controller();
    const std::string& unknown = form.UnknownController();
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
    // Beside it, how the roughing is written.
    QAction* cycle = view->addAction(QStringLiteral("Roughing as the Controller's Cycle (G71/G70)"));
    cycle->setObjectName(QStringLiteral("RoughingCycle1"));
    cycle->setCheckable(true);
    view->setToolTipsVisible(true);
    cycle->setChecked(form.Session().RoughingCycle());
    QObject::connect(cycle, &QAction::toggled, &form, [&form](bool on) {
        Guarded([&] {
            form.Session().SetRoughingCycle(on);
            SaveControllerKey(form, RoughingCycleKey, on ? "1" : "0");
            form.Regenerate();
        });
    });
    UpdateCycleItem(form);
    return menu;
}

}  // namespace cylgen
