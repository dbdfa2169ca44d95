// View › Controller: the program box, the preview and the saved choice follow the controller chosen.
#include "settings/Settings.h"
#include "tests/common/ListSink.h"
#include "tests/ui/FormFixture.h"
#include "ui/ControllerMenu.h"
#include "ui/PreviewMenu.h"
#include "ui/PreviewWindow.h"

#include <QAction>
#include <QMenu>

namespace cylgen::test {
namespace {

class ControllerMenuTest : public FormTest {
protected:
    TCylinderForm& OpenWithMenus()
    {
        TCylinderForm& f = Open();
        previewItem = AddPreviewMenu(f);
        menu = AddControllerMenu(f);
        return f;
    }
    QAction* Item(const char* name) const { return menu->findChild<QAction*>(QString::fromLatin1(name)); }
    std::string Checked() const
    {
        std::string checked;
        for (QAction* item : menu->actions())
            if (item->isChecked())
                checked += item->objectName().toStdString() + " ";
        return checked;
    }
    // The program of the worked example for a controller, as the box shows it.
    static std::string Program(TController controller)
    {
        TStringListSink sink;
        GenerateGCode(WorkedExample(), sink, U'.', ProfileOf(controller).Dialect);
        std::string text;
        for (const auto& line : sink.Lines)
            text += line + "\n";
        return text;
    }

    QAction* previewItem = nullptr;
    QMenu* menu = nullptr;
};

TEST_F(ControllerMenuTest, TheChoiceSwitchesTheProgramAndThePreviewAtOnceAndIsKept)
{
    WriteIni(WorkedExampleIni());
    OpenWithMenus();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Controller"));
    ASSERT_NE(menu->parentWidget(), nullptr);
    EXPECT_EQ(menu->parentWidget()->objectName(), QStringLiteral("View1"));
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(Item("fanuc")->text(), QStringLiteral("Fanuc-style lathe"));
    EXPECT_EQ(Checked(), "linuxcnc ");
    EXPECT_EQ(MemoText(), Program(TController::LinuxCnc));

    previewItem->trigger();
    TPreviewWindow* preview = PreviewOf(*form);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Toolpath Preview"));

    Item("fanuc")->trigger();
    EXPECT_EQ(Checked(), "fanuc ");
    EXPECT_EQ(MemoText(), Program(TController::Fanuc));
    EXPECT_TRUE(MemoText().starts_with("%\nN10 (Start Point X50.000 Z0.000)\n"));
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Toolpath Preview \u2014 Fanuc-style lathe"));
    EXPECT_TRUE(boxes.empty());

    // Kept in a section of its own; the inputs' section does not change.
    const std::string ini = ReadFileBytes(IniPath());
    EXPECT_NE(ini.find("[Controller]\r\nName=fanuc\r\n"), std::string::npos) << ini;
    EXPECT_EQ(ReadSectionText(ini, SettingsSection),
              ReadSectionText("[Quorvel]\r\n" + WorkedExampleIni(), SettingsSection));

    Item("linuxcnc")->trigger();
    EXPECT_EQ(MemoText(), Program(TController::LinuxCnc));
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Toolpath Preview"));
    Item("grblhal")->trigger();
    EXPECT_EQ(MemoText(), Program(TController::LinuxCnc));  // grblHAL in lathe mode reads the same program

    // A new window starts with the choice kept.
    Item("fanuc")->trigger();
    OpenWithMenus();
    EXPECT_EQ(Checked(), "fanuc ");
    EXPECT_EQ(MemoText(), Program(TController::Fanuc));
}

TEST_F(ControllerMenuTest, AJobTheControllerCannotTakeIsToldAndNothingIsWritten)
{
    WriteIni(WorkedExampleIni() + "MeasurementMode=1\r\n");
    OpenWithMenus();
    ASSERT_TRUE(boxes.empty());
    Item("fanuc")->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Fanuc-style lathes take X as a diameter: choose Diameter."));
    EXPECT_EQ(MemoText(), "");
}

// A new user has no settings folder yet: the choice made before the first exit makes it and is kept, and so
// is where the preview was put.
TEST_F(ControllerMenuTest, ANewUsersFirstChoicesAreKeptBeforeAnySettingsFolderExists)
{
    const QString folder = dir.filePath(QStringLiteral("home/.config/cylgen"));
    TFormHooks hooks = Hooks();
    hooks.SettingsPath = (folder + QStringLiteral("/Data.ini")).toStdString();
    Open(hooks);
    previewItem = AddPreviewMenu(*form);
    menu = AddControllerMenu(*form);
    Item("fanuc")->trigger();
    EXPECT_TRUE(boxes.empty());
    const std::string ini = ReadFileBytes(folder + QStringLiteral("/Data.ini"));
    EXPECT_NE(ini.find("[Controller]\r\nName=fanuc\r\n"), std::string::npos) << ini;

    previewItem->trigger();
    TPreviewWindow* preview = PreviewOf(*form);
    ASSERT_NE(preview, nullptr);
    preview->close();
    EXPECT_FALSE(LoadSection(hooks.SettingsPath, "Toolpath Preview").empty());

    Open(hooks);
    menu = AddControllerMenu(*form);
    EXPECT_EQ(Checked(), "fanuc ");
}

// A name in the settings file that names no controller stops nothing: the window opens on LinuxCNC, the name
// is told at the top of View › Controller (no box), and a choice replaces it in the file and the menu.
TEST_F(ControllerMenuTest, AnUnknownSavedControllerIsToldInTheMenuWithoutABox)
{
    WriteFileBytes(IniPath(), "[Quorvel]\n" + WorkedExampleIni() + "[Controller]\nName=haas\n");
    OpenWithMenus();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Checked(), "linuxcnc ");
    EXPECT_EQ(MemoText(), Program(TController::LinuxCnc));
    QAction* note = menu->findChild<QAction*>(QStringLiteral("UnknownController1"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(menu->actions().front(), note);
    EXPECT_EQ(note->text(), QStringLiteral("Unknown controller \"haas\" in the settings file: LinuxCNC is used"));
    EXPECT_FALSE(note->isEnabled());
    EXPECT_TRUE(note->isVisible());

    Item("fanuc")->trigger();
    EXPECT_EQ(Checked(), "fanuc ");
    EXPECT_FALSE(note->isVisible());
    const std::string ini = ReadFileBytes(IniPath());
    // The section takes the file's LF line ends.
    EXPECT_NE(ini.find("[Controller]\nName=fanuc\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("haas"), std::string::npos) << ini;

    OpenWithMenus();
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("UnknownController1")), nullptr);
    EXPECT_EQ(Checked(), "fanuc ");
}

// Beside the controller, the roughing as its own cycle: the program box shows the short program, the choice is
// kept beside the controller's name, and a controller without a cycle greys the item and keeps the moves.
TEST_F(ControllerMenuTest, TheRoughingAsTheControllersCycleIsChosenKeptAndGreyedWithoutOne)
{
    WriteIni(WorkedExampleIni());
    OpenWithMenus();
    QAction* cycle = form->findChild<QAction*>(QStringLiteral("RoughingCycle1"));
    ASSERT_NE(cycle, nullptr);
    EXPECT_TRUE(cycle->isEnabled());
    EXPECT_FALSE(cycle->isChecked());
    cycle->trigger();
    EXPECT_NE(MemoText().find("\nN160 G71 Q100 X51.0000 Z1.0000 D0.0250 I0.2500 R0.5000\n"), std::string::npos)
        << MemoText();
    Item("fanuc")->trigger();
    EXPECT_NE(MemoText().find("\nN120 G71 P130 Q150 U0.050 W0.050\n"), std::string::npos) << MemoText();
    const auto kept = [&] { return LoadSection(IniPath().toStdString(), "Controller"); };
    EXPECT_EQ(kept(), (TSectionKeys{{"RoughingCycle", "1"}, {"Name", "fanuc"}}));

    Item("grbl")->trigger();
    EXPECT_FALSE(cycle->isEnabled());
    EXPECT_EQ(cycle->toolTip(), QStringLiteral("Grbl 1.1 has no roughing cycle: the roughing is written as moves."));
    EXPECT_EQ(MemoText().find("G71"), std::string::npos);

    // A new window starts with the choice kept.
    Item("linuxcnc")->trigger();
    OpenWithMenus();
    cycle = form->findChild<QAction*>(QStringLiteral("RoughingCycle1"));
    ASSERT_NE(cycle, nullptr);
    EXPECT_TRUE(cycle->isChecked());
    EXPECT_NE(MemoText().find("\nN180 G70 Q100 X51.0000 Z1.0000\n"), std::string::npos) << MemoText();
    cycle->trigger();
    EXPECT_EQ(MemoText(), Program(TController::LinuxCnc));
    EXPECT_EQ(kept(), (TSectionKeys{{"RoughingCycle", "0"}, {"Name", "linuxcnc"}}));
}

}  // namespace
}  // namespace cylgen::test
