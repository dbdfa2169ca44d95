// The machine set-up in the window, Edit › Convert, job files, the set-up sheet and the keyboard: what a
// machinist does from an empty folder to a job on file and a sheet for the machine.
#include "settings/IniFile.h"
#include "settings/Job.h"
#include "settings/Settings.h"
#include "tests/common/ListSink.h"
#include "tests/ui/FormFixture.h"
#include "ui/ControllerMenu.h"
#include "ui/PreviewMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <map>
#include <set>

namespace cylgen::test {
namespace {

// Fixture for tests that drive the whole window. Notes are collected in a list and a file dialog
// that no test asked for fails the run, so a test states every prompt it expects. A test writes
// Data.ini first if it needs one, opens the window, works its controls and compares the program
// box with what the generator gives for the same inputs and set-up.
class MachineSetupTest : public FormTest {
protected:
    // Takes the base fixture's hooks and replaces two of them; a test that wants a working file
    // dialog replaces ChooseFile once more before it opens the window.
    TFormHooks Hooks()
    {
        TFormHooks hooks = FormTest::Hooks();
        // The hook captures the fixture and keeps just the first text, in the order the notes
        // come, so a test can index them.
        hooks.ShowNotes = [this](const QString& text, const QString&) { notes.push_back(text); };
        // The failure is recorded without stopping the test, and the empty name returned is what
        // the commands take as a cancelled dialog.
        hooks.ChooseFile = [](QWidget*, const QString&, const QString&, const QString&, bool) {
            ADD_FAILURE() << "unexpected file dialog";
            return QString();
        };
        return hooks;
    }
    // Must run before Choose, which looks in the menu stored here. A test that resets the form and
    // opens a second window calls this again, so that the pointer follows the new window.
    TCylinderForm& OpenWithMenus()
    {
        TCylinderForm& f = Open(Hooks());
        AddPreviewMenu(f);
        controllers = AddControllerMenu(f);
        return f;
    }
    // Finds the item by object name, such as "fanuc". The ASSERT leaves this helper alone, so a
    // wrong name is reported and the test then carries on with the old controller.
    void Choose(const char* controller)
    {
        QAction* item = controllers->findChild<QAction*>(QString::fromLatin1(controller));
        ASSERT_NE(item, nullptr) << controller;
        item->trigger();
    }
    template <typename T>
    T* Field(const char* name) const
    {
        // The search is limited to the set-up group, so the job's own inputs outside it are not
        // found here. T has to match the control's class, or the lookup gives null.
        T* control = Controls(*form).GroupBox1->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Types into a set-up field as a user does: click, select all, type.
    void Type(const char* name, const QString& text)
    {
        QLineEdit* edit = Field<QLineEdit>(name);
        edit->setFocus();
        // With the old text selected, the first key replaces it; otherwise the new digits would be
        // added to what the field already held.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // The program GenerateGCode writes, as the box shows it.
    static std::string Program(const TGCodeInputs& in, const TMachineSetup& setup, TController controller)
    {
        // Each line gets a line feed, the last one too, which is the form MemoText is compared in.
        // When the generator refuses the job, its exception leaves this function; the test of the
        // generator's error relies on that.
        TStringListSink sink;
        GenerateGCode(in, setup, sink, U'.', ProfileOf(controller).Dialect);
        std::string text;
        for (const auto& line : sink.Lines)
            text += line + "\n";
        return text;
    }
    // Gives a full path inside the test's own folder and creates nothing, so it serves for missing
    // files as well.
    std::string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    // Null until OpenWithMenus has run.
    QMenu* controllers = nullptr;
    std::vector<QString> notes;
};

// The worked example in radius mode (X25 to X24), which every controller takes (Grbl has no diameter mode).
TGCodeInputs RadiusJob()
{
    // The worked example runs from diameter 50 to 48, so the same cut in radius mode is 25 to 24.
    // Both ends have to change together with the mode, or the job would describe another part.
    TGCodeInputs in = WorkedExample();
    in.MeasurementMode = 1;
    in.StartpointX = "25";
    in.EndpointX = "24";
    return in;
}

std::string RadiusJobIni()
{
    // Has to stay in step with RadiusJob: the window reads this text while the expected error is
    // produced from RadiusJob.
    return WorkedExampleIni() + "MeasurementMode=1\r\nStartpointX=25\r\nEndpointX=24\r\n";
}

// A set-up for a Fanuc-style lathe as a machinist fills it in.
TMachineSetup LatheSetup()
{
    TMachineSetup s;
    s.ProgramNumber = "1001";
    s.ToolNumber = "1";
    s.SurfaceSpeed = "180";
    s.MaxSpindleSpeed = "2500";
    s.FinishFeedrate = "0.1";
    // Choices are held as the index of the list entry, hence the casts. Flood and Home are both
    // entry 1, which is why a test can select them with setCurrentIndex(1).
    s.Coolant = static_cast<int>(TCoolant::Flood);
    s.Return = static_cast<int>(TReturn::Home);
    s.ProgramEnd = true;
    return s;
}

// Walks the table SetupRows twice, first for the look of each control and then for the tab order,
// so a row added to the table is covered without a change here.
TEST_F(MachineSetupTest, TheGroupStandsBesideTheInputsWithAControlForEveryFieldAfterThemInTheTabOrder)
{
    TCylinderForm& f = Open(Hooks());
    TFormControls& ui = Controls(f);
    ASSERT_NE(ui.GroupBox1, nullptr);
    EXPECT_EQ(ui.GroupBox1->title().trimmed(), QStringLiteral("Machine Set-up"));
    EXPECT_GE(ui.GroupBox1->x(), 659) << "right of the inputs, which keep their places";
    EXPECT_LE(ui.GroupBox1->geometry().bottom(), 447) << "above the program box";
    EXPECT_LE(ui.GroupBox1->geometry().right(), f.centralWidget()->width());
    for (const TSetupRow& row : SetupRows) {
        // The name is built from pointer and length, so the table's text need not end in a zero.
        const QString name = QString::fromLatin1(row.Name.data(), static_cast<qsizetype>(row.Name.size()));
        QWidget* control = ui.GroupBox1->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_EQ(control->toolTip().toStdString(), std::string(row.ToolTip)) << name.toStdString();
        // A control's geometry is in its parent's coordinates, so it can be held against the
        // group's own rectangle without mapping.
        EXPECT_TRUE(ui.GroupBox1->rect().contains(control->geometry())) << name.toStdString();
        if (row.Kind == TInputKind::Choice) {
            auto* list = qobject_cast<QComboBox*>(control);
            ASSERT_NE(list, nullptr) << name.toStdString();
            // The count is asserted before an entry is read by index; the second entry is then
            // compared with the table's.
            ASSERT_EQ(list->count(), static_cast<int>(row.Items.size()));
            EXPECT_EQ(list->itemText(1).toStdString(), std::string(row.Items[1]));
        }
    }
    // Tab goes from the footer lines through the set-up in its order and back to the program box.
    f.activateWindow();
    // Qt reports a focus widget just for the active window. Without this wait focusWidget() could
    // be null when the first Tab is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ui.Footer->setFocus();
    for (const TSetupRow& row : SetupRows) {
        // Each Tab goes to whichever control has the focus at that moment, so the loop follows the
        // real chain; the ASSERT stops at the first control out of order, since later ones would
        // be off as well.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget()->objectName().toStdString(), std::string(row.Name));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ui.Memo1);
}

TEST_F(MachineSetupTest, NothingSetKeepsTheProgramAndTheSettingsFileAsTheyWere)
{
    WriteIni(WorkedExampleIni());
    // Read before the window opens, so that it holds the file as it was and not as the window
    // leaves it.
    const std::string before = ReadFileBytes(IniPath());
    TCylinderForm& f = OpenWithMenus();
    EXPECT_EQ(f.SetupSnapshot(), TMachineSetup{});
    TStringListSink withoutSetup;
    // The expected program comes from the call that takes no set-up at all, so an empty set-up in
    // the window has to add nothing, not even a blank line.
    GenerateGCode(WorkedExample(), withoutSetup, U'.', ProfileOf(TController::LinuxCnc).Dialect);
    std::string today;
    for (const auto& line : withoutSetup.Lines)
        today += line + "\n";
    EXPECT_EQ(MemoText(), today) << "the program of the generator without a set-up";
    // The window is destroyed before the file is read again, so the comparison covers what it
    // saves on its way out.
    form.reset();
    EXPECT_EQ(ReadFileBytes(IniPath()), RewriteSettingsText(before, WorkedExample()))
        << "the inputs saved as ever, and no [MachineSetup] section added";
}

// Follows one set-up from typed keys to the program, through a change of controller, into the
// settings file and back into a second window.
TEST_F(MachineSetupTest, TheSetUpRegeneratesForTheControllerAndIsKeptInItsOwnSection)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = OpenWithMenus();
    Choose("fanuc");
    const TMachineSetup setup = LatheSetup();
    Type("ProgramNumber", QStringLiteral("1001"));
    Type("ToolNumber", QStringLiteral("1"));
    Type("SurfaceSpeed", QStringLiteral("180"));
    Type("MaxSpindleSpeed", QStringLiteral("2500"));
    Type("FinishFeedrate", QStringLiteral("0.1"));
    Field<QComboBox>("Coolant")->setCurrentIndex(1);
    Field<QComboBox>("Return")->setCurrentIndex(1);
    Field<QCheckBox>("ProgramEnd")->setChecked(true);
    // Asserted before the program is compared: if a field did not arrive, the test stops here
    // instead of showing a difference in the program text.
    ASSERT_EQ(f.SetupSnapshot(), setup);
    EXPECT_EQ(MemoText(), Program(WorkedExample(), setup, TController::Fanuc));
    EXPECT_NE(MemoText().find("O1001"), std::string::npos);
    for (const char* controller : {"linuxcnc"}) {
        // Nothing is typed again after the change of controller, so a matching program shows that
        // the set-up stays while the dialect changes.
        Choose(controller);
        EXPECT_EQ(MemoText(), Program(WorkedExample(), setup, FindControllerProfile(controller)->Id)) << controller;
        EXPECT_EQ(f.Session().Setup(), setup) << "the preview reads the set-up of the program";
    }
    EXPECT_TRUE(boxes.empty());

    form.reset();
    const std::string text = ReadFileBytes(IniPath());
    // The file is read both ways: the set-up reader has to find the set-up, and the inputs' reader
    // still has to give the worked example with the new section present.
    EXPECT_EQ(ReadSetup(text).Setup, setup);
    EXPECT_EQ(ReadSettingsText(text), WorkedExample());
    EXPECT_FALSE(IsSetupKey("Quorvel"));
    const std::size_t quorvel = text.find("[Quorvel]"), machine = text.find("[MachineSetup]");
    ASSERT_NE(machine, std::string::npos);
    // The slice runs from one section header to the other, which takes [Quorvel] to stand first in
    // the file. A set-up key found in it would have been written among the inputs.
    EXPECT_EQ(text.substr(quorvel, machine - quorvel).find("ToolNumber"), std::string::npos)
        << "the set-up stays out of the inputs' section";

    // The second window gets no typing at all; its set-up can come from the settings file alone.
    OpenWithMenus();
    EXPECT_EQ(form->SetupSnapshot(), setup);
    EXPECT_EQ(MemoText(), Program(WorkedExample(), setup, TController::LinuxCnc));
}

// Compares the message box with the exception the generator throws for the same job, so the
// wording can change in one place without breaking the test.
TEST_F(MachineSetupTest, WhatTheControllerCannotTakeIsToldAsTheGeneratorsError)
{
    WriteIni(RadiusJobIni());
    OpenWithMenus();
    Choose("grbl");
    // The radius job has to be accepted first. Grbl refuses diameter mode, and a box for that
    // would be mistaken for the one about the coolant.
    ASSERT_TRUE(boxes.empty());
    Field<QComboBox>("Coolant")->setCurrentIndex(static_cast<int>(TCoolant::Mist));
    TMachineSetup mist;
    mist.Coolant = static_cast<int>(TCoolant::Mist);
    std::string refusal;
    try {
        // The result is dropped because the call is made for its exception. If nothing is thrown,
        // refusal stays empty and the ASSERT below ends the test.
        Program(RadiusJob(), mist, TController::Grbl);
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    ASSERT_FALSE(refusal.empty());
    ASSERT_EQ(boxes.size(), 1u);
    // Full stops at the end are cut off before the search, so the box may punctuate the sentence
    // in its own way: "No mist." is looked for as "No mist", last other character at 6, length 7.
    EXPECT_NE(boxes[0].Text.toStdString().find(refusal.substr(0, refusal.find_last_not_of('.') + 1)), std::string::npos)
        << boxes[0].Text.toStdString();
    EXPECT_EQ(form->Session().GenerationError().empty(), false);
}

// Runs each pair of conversions there and back from one starting job, comparing with ConvertJob on
// the way out and with the starting texts on the way home.
TEST_F(MachineSetupTest, ConvertChangesTheNumbersSetsTheOptionAndGreysItsItem)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open(Hooks());
    TFormControls& ui = Controls(f);
    TMachineSetup setup;
    setup.SurfaceSpeed = "180";
    setup.FinishFeedrate = "0.1";
    setup.ParkX = "100";
    setup.ParkZ = "5";
    setup.Return = static_cast<int>(TReturn::Park);
    f.PutSetup(setup);
    boxes.clear();  // put field by field, the set-up was refused until ParkZ came
    // Taken after the set-up is in, these two are the reference for both rounds; each round must
    // end on them or the next would start from another job.
    const TGCodeInputs inputs = f.Snapshot();
    const std::string program = MemoText();

    // The menu items are held as pointers to members of TFormControls, so one loop body can serve
    // both pairs through ui.*c.item.
    struct Case {
        TConversion there, back;
        QAction* TFormControls::*item;
        QAction* TFormControls::*backItem;
    };
    const Case cases[] = {
        {TConversion::ToInches, TConversion::ToMillimetres, &TFormControls::ConvertToInches1,
         &TFormControls::ConvertToMillimetres1},
        {TConversion::ToRadius, TConversion::ToDiameter, &TFormControls::ConvertToRadius1,
         &TFormControls::ConvertToDiameter1},
    };
    for (const Case& c : cases) {
        // Called ahead of the checks because this handler works out which items are enabled; it is
        // called again after the conversion, when the pair has to have swapped.
        f.Edit1Click(&f);
        EXPECT_TRUE((ui.*c.item)->isEnabled());
        EXPECT_FALSE((ui.*c.backItem)->isEnabled()) << "the job is in that unit or mode already";
        (ui.*c.item)->trigger();
        // Worked out from the saved inputs and not from the window, so the window has to arrive at
        // the same texts by itself. In the radius round StartpointX goes from 50 to 25.
        const TConvertedJob expected = ConvertJob(inputs, setup, c.there, U'.');
        EXPECT_EQ(f.Snapshot(), expected.Inputs);
        EXPECT_EQ(f.SetupSnapshot(), expected.Setup);
        EXPECT_EQ(MemoText(), Program(expected.Inputs, expected.Setup, TController::LinuxCnc));
        f.Edit1Click(&f);
        EXPECT_FALSE((ui.*c.item)->isEnabled());
        EXPECT_TRUE((ui.*c.backItem)->isEnabled());
        (ui.*c.backItem)->trigger();
        EXPECT_EQ(f.Snapshot(), inputs) << "converted back, the same numbers";
        EXPECT_EQ(f.SetupSnapshot(), setup);
        EXPECT_EQ(MemoText(), program);
    }
    // Radius mode keeps the finishing allowance, and says so.
    ASSERT_EQ(notes.size(), 2u);
    // The count was asserted first, so index 0 exists. Four conversions have run by now and two of
    // them left a note.
    EXPECT_TRUE(notes[0].contains(QStringLiteral("FinishDOC"))) << notes[0].toStdString();
    EXPECT_TRUE(boxes.empty()) << boxes.front().Text.toStdString();

    // The option buttons alone still change only the words.
    ui.Units->SetItemIndex(1);
    // Index 1 is inches. The start point still reads 50, whereas Convert to Inches would have
    // changed the number along with the unit.
    EXPECT_EQ(f.Snapshot().StartpointX, "50");
}

TEST_F(MachineSetupTest, AJobIsSavedAndOpenedWithItsSetUpAndControllerAndNamedInTheTitle)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = OpenWithMenus();
    Choose("fanuc");
    f.PutSetup(LatheSetup());
    const std::string job = Path("part-17.ini");
    f.SaveJobTo(job);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("cylgen \u2014 part-17.ini"));
    // The file is read back with LoadJob and not through the window, so a mistake shared by the
    // window's saving and opening cannot hide itself.
    const TJobRead saved = LoadJob(job);
    EXPECT_EQ(saved.Job.Inputs, WorkedExample());
    EXPECT_EQ(saved.Job.Setup, LatheSetup());
    EXPECT_EQ(saved.Job.Controller, "fanuc");

    // Another job in the window, another controller: opening the file brings all of it back.
    Choose("linuxcnc");
    // Inputs, set-up and controller are all moved away from the saved job first; otherwise the
    // checks after OpenJob would pass even if it did nothing.
    f.PutInputs(TGCodeInputs{});
    f.PutSetup({});
    f.OpenJob(job);
    EXPECT_EQ(f.Snapshot(), WorkedExample());
    EXPECT_EQ(f.SetupSnapshot(), LatheSetup());
    EXPECT_EQ(f.Session().Controller(), TController::Fanuc);
    // The session's controller and the tick in the menu are checked apart, because opening a job
    // changes the controller without the menu being used.
    EXPECT_TRUE(controllers->findChild<QAction*>(QStringLiteral("fanuc"))->isChecked());
    EXPECT_EQ(MemoText(), Program(WorkedExample(), LatheSetup(), TController::Fanuc));
    EXPECT_EQ(f.JobPath(), job);
    EXPECT_TRUE(boxes.empty());

    // File › Save Job writes the open job again, with what changed.
    f.PutSetup({});
    // No dialog may open here: the path comes from the job opened before, and the fixture's
    // ChooseFile hook would fail the test.
    Controls(f).SaveJob1->trigger();
    EXPECT_EQ(LoadJob(job).Job.Setup, TMachineSetup{});
}

// A job keeps how its roughing is written beside its controller: opened again, the View menu's item, the program
// and the window's settings file follow it.
TEST_F(MachineSetupTest, AJobKeepsItsRoughingCycle)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = OpenWithMenus();
    Choose("fanuc");
    QAction* cycle = f.findChild<QAction*>(QStringLiteral("RoughingCycle1"));
    ASSERT_NE(cycle, nullptr);
    // Each trigger flips the item. This one switches the cycle on for the saved job; the next
    // switches it off, so that opening the file has something to restore.
    cycle->trigger();
    const std::string job = Path("cycle.ini");
    f.SaveJobTo(job);
    // Compared as an optional, so a file that leaves the setting out does not pass for one that
    // says true or false.
    EXPECT_EQ(LoadJob(job).Job.RoughingCycle, std::optional<bool>(true));

    cycle->trigger();
    Choose("linuxcnc");
    // Shows that the box has no G71 before the job is opened, so the one found later comes from
    // the file.
    EXPECT_EQ(MemoText().find("G71"), std::string::npos);
    f.OpenJob(job);
    EXPECT_TRUE(cycle->isChecked());
    EXPECT_TRUE(f.Session().RoughingCycle());
    // The line feeds at both ends pin the whole line. P130 and Q150 name the first and last block
    // of the contour, which begins right after the cycle's own block N120.
    EXPECT_NE(MemoText().find("\nN120 G71 P130 Q150 U0.050 W0.050\n"), std::string::npos) << MemoText();
    // The whole section is compared, so a missing or extra key fails too. It shows the opened
    // job's choice reaching the settings file while the window is still open.
    EXPECT_EQ(LoadSection(IniPath().toStdString(), "Controller"),
              (TSectionKeys{{"Name", "fanuc"}, {"RoughingCycle", "1"}}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MachineSetupTest, AFailedReadOrWriteShowsTheErrorBoxAndChangesNothing)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open(Hooks());
    // A set-up that is not empty is needed here; a failed open that cleared the fields would
    // otherwise go unnoticed.
    f.PutSetup(LatheSetup());
    const QString title = f.windowTitle();
    const std::string program = MemoText();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    WriteFileBytes(dir.filePath(QStringLiteral("other.ini")), "[Other]\r\nStartpointX=10\r\n");
    // Three ways to fail: no such file, a folder in place of a file, and a readable file whose one
    // section is not a job's.
    const std::string unreadable[] = {Path("missing.ini"), Path("folder"), Path("other.ini")};
    for (const std::string& path : unreadable) {
        // Cleared in every round, so the count of one belongs to this path alone.
        boxes.clear();
        Guarded([&] { f.OpenJob(path); });
        EXPECT_EQ(boxes.size(), 1u) << path;
        EXPECT_EQ(f.Snapshot(), WorkedExample()) << path;
        EXPECT_EQ(f.SetupSnapshot(), LatheSetup()) << path;
        EXPECT_EQ(f.windowTitle(), title) << path;
        EXPECT_EQ(MemoText(), program) << path;
    }
    boxes.clear();
    Guarded([&] { f.SaveJobTo(Path("no-such-folder/part.ini")); });
    EXPECT_EQ(boxes.size(), 1u);
    // Neither the three failed opens nor the failed save may leave a path behind, or Save Job
    // would later write to a file that was never accepted.
    EXPECT_TRUE(f.JobPath().empty());
    EXPECT_EQ(f.windowTitle(), title);
}

TEST_F(MachineSetupTest, TheFileDialogsHandTheirChoiceToTheCommands)
{
    WriteIni(WorkedExampleIni());
    TFormHooks hooks = Hooks();
    std::vector<bool> asked;
    QString answer;
    // The hook reads answer each time it is called, so assigning the variable steers the next
    // dialog. It also records whether a dialog was for saving or for opening.
    hooks.ChooseFile = [&](QWidget*, const QString&, const QString&, const QString&, bool save) {
        asked.push_back(save);
        return answer;
    };
    TCylinderForm& f = Open(std::move(hooks));
    TFormControls& ui = Controls(f);
    answer = dir.filePath(QStringLiteral("part"));  // typed without an extension
    ui.SaveJobAs1->trigger();
    EXPECT_EQ(f.JobPath(), Path("part.ini"));
    ui.SetupSheet1->trigger();
    // The same answer, "part", gave part.ini for the job and gives part.pdf here, so each command
    // adds its own extension. "%PDF-" is the signature a PDF file starts with.
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("part.pdf"))).substr(0, 5), "%PDF-");
    answer.clear();  // cancelled: nothing happens
    ui.OpenJob1->trigger();
    // The job saved before is still the open one after the cancelled dialog.
    EXPECT_EQ(f.JobPath(), Path("part.ini"));
    EXPECT_EQ(asked, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(boxes.empty());
}

// The number of pages a PDF holds: its page objects (not the page tree, "/Pages").
int PdfPages(const std::string& pdf)
{
    int pages = 0;
    // The text searched for is also the start of "/Type /Pages", so the 12 characters at each hit
    // are compared with that and a page tree adds 0. One tree and one page object give 1.
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        pages += pdf.compare(at, 12, "/Type /Pages") != 0;
    return pages;
}

TEST_F(MachineSetupTest, TheSetUpSheetIsOnePagePdfWrittenInOneStep)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open(Hooks());
    f.PutSetup(LatheSetup());
    const QString sheet = dir.filePath(QStringLiteral("sheet.pdf"));
    // An older file is put in place first, so the checks below tell replacing from appending.
    WriteFileBytes(sheet, "an older sheet, longer than nothing");
    f.WriteSetupSheetTo(sheet.toStdString());
    const std::string pdf = ReadFileBytes(sheet);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_EQ(pdf.find("an older sheet"), std::string::npos);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Data.ini"), QStringLiteral("sheet.pdf")}));
    // A sheet that cannot be written is an error, and the old file stays.
    EXPECT_THROW(f.WriteSetupSheetTo(dir.filePath(QStringLiteral("no-such-folder/sheet.pdf")).toStdString()),
                 std::exception);
    EXPECT_EQ(ReadFileBytes(sheet), pdf);
}

TEST_F(MachineSetupTest, MenusOpenWithAltAndCommandsHaveThePlatformsKeysWithoutClashes)
{
    TCylinderForm& f = OpenWithMenus();
    TFormControls& ui = Controls(f);
    const std::pair<QAction*, QKeySequence::StandardKey> keys[] = {
        {ui.OpenJob1, QKeySequence::Open},        {ui.SaveJob1, QKeySequence::Save},
        {ui.SaveAs1, QKeySequence::SaveAs},       {ui.Copy1, QKeySequence::Copy},
        {ui.SelectAll1, QKeySequence::SelectAll}, {ui.Exit1, QKeySequence::Quit},
        {ui.Help2, QKeySequence::HelpContents},
    };
    // The expected key is asked of Qt for the platform the test runs on. Where a platform has no
    // key for a command the sequence is empty, and the action's has to be empty too.
    for (const auto& [action, key] : keys)
        EXPECT_EQ(action->shortcut(), QKeySequence(key)) << action->text().toStdString();
    // No key does two things, and every menu of the bar has its own letter.
    std::set<QString> shortcuts, letters;
    for (QAction* action : f.findChildren<QAction*>()) {
        // Actions without a shortcut are passed over, since their empty texts would count as
        // clashes with each other.
        if (!action->shortcut().isEmpty()) {
            EXPECT_TRUE(shortcuts.insert(action->shortcut().toString()).second) << action->text().toStdString();
        }
    }
    for (QAction* menu : ui.MainMenu1->actions()) {
        const QString title = menu->text();
        const qsizetype amp = title.indexOf(QLatin1Char('&'));
        // Stops at a title without an ampersand: indexOf would give -1, and the first letter would
        // be taken for the access key. For "&File" the position is 0 and the letter "f".
        ASSERT_GE(amp, 0) << title.toStdString();
        EXPECT_TRUE(letters.insert(title.mid(amp + 1, 1).toLower()).second) << title.toStdString();
    }
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_F, Qt::AltModifier);
    // The menu may need the event loop before it shows, so its visibility is polled for up to two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.File->isVisible(); }, 2000)) << "Alt+F opens File";
    // Closed again so that no popup is left holding the keyboard and mouse.
    ui.File->close();
}

// The road a new user takes, as far as it goes without a display: a fresh folder without Data.ini, the set-up
// typed in for a Fanuc-style lathe, the program read for each controller, the job converted to inches and back,
// saved, the window closed and started again, the job opened, the set-up sheet written.
TEST_F(MachineSetupTest, TheRoadOfANewUser)
{
    // Makes sure that the start really is a fresh folder; a Data.ini already there would fill the
    // fields.
    ASSERT_FALSE(QFile::exists(IniPath()));
    TCylinderForm& f = OpenWithMenus();
    TFormControls& ui = Controls(f);
    for (const auto& [edit, text] : {std::pair{ui.StartpointX, "50"}, {ui.EndpointX, "48"}, {ui.EndpointZ, "-30"}}) {
        // Typed here directly because Type searches the set-up group, and these three inputs stand
        // outside it.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    Choose("fanuc");
    Type("ProgramNumber", QStringLiteral("1001"));
    Type("ToolNumber", QStringLiteral("1"));
    Type("SurfaceSpeed", QStringLiteral("180"));
    Type("MaxSpindleSpeed", QStringLiteral("2500"));
    Field<QCheckBox>("ProgramEnd")->click();
    // Taken once, before the controllers are changed, so both programs are held against the same
    // job.
    const TGCodeInputs job = f.Snapshot();
    const TMachineSetup setup = f.SetupSnapshot();
    std::map<std::string, std::string> programs;
    for (const char* controller : {"fanuc", "linuxcnc"}) {
        Choose(controller);
        // Kept by controller name: the Fanuc text is needed again after the conversions and after
        // the restart.
        programs[controller] = MemoText();
        EXPECT_EQ(programs[controller], Program(job, setup, FindControllerProfile(controller)->Id)) << controller;
    }
    // The typed limit of 2500 has to show up in each dialect's own form: a G50 block for Fanuc, a
    // D word beside G96 for LinuxCNC.
    EXPECT_NE(programs["fanuc"].find("G50 S2500"), std::string::npos);
    EXPECT_NE(programs["linuxcnc"].find("G96 D2500 S180 M3"), std::string::npos);
    // Grbl has no diameter mode: it says so, and the job converted to radius is its program.
    Choose("grbl");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.contains(QStringLiteral("Radius"))) << boxes[0].Text.toStdString();
    boxes.clear();
    // The box has just reported an error, yet the conversion works: it starts from the inputs, not
    // from the program text.
    ui.ConvertToRadius1->trigger();
    const TConvertedJob radius = ConvertJob(job, setup, TConversion::ToRadius, U'.');
    EXPECT_EQ(radius.Inputs.StartpointX, "25");
    EXPECT_EQ(MemoText(), Program(radius.Inputs, radius.Setup, TController::Grbl));
    // Grbl gets a fixed speed worked out from the surface speed: 180 m/min on the 50 mm start
    // diameter is 180000 / (3.1416 x 50) = 1145.9, rounded to 1146.
    EXPECT_NE(MemoText().find("S1146"), std::string::npos);
    // Back by way of LinuxCNC, which takes both modes.
    Choose("linuxcnc");
    ui.ConvertToDiameter1->trigger();
    // Fanuc comes after the conversion back to diameter. Going through LinuxCNC keeps the list of
    // boxes empty, because converting under Grbl would bring its refusal of diameter mode again.
    Choose("fanuc");
    EXPECT_TRUE(boxes.empty());
    notes.clear();  // the finishing allowance kept through the change of mode

    ui.ConvertToInches1->trigger();
    EXPECT_EQ(ui.Units->ItemIndex(), 1);
    EXPECT_NE(f.Snapshot().StartpointX, job.StartpointX);
    ui.ConvertToMillimetres1->trigger();
    // The same numbers, in their shortest texts ("1.0" comes back as "1"): the same program.
    EXPECT_EQ(MemoText(), programs["fanuc"]);
    EXPECT_EQ(f.SetupSnapshot(), setup);
    // Taken after the round trip, since the texts may now be shorter than those typed; this is
    // what the job file holds and what the reopened job is compared with.
    const TGCodeInputs converted = f.Snapshot();

    const std::string path = Path("part-17.ini");
    f.SaveJobTo(path);
    ui.Exit1->trigger();
    form.reset();
    ASSERT_TRUE(QFile::exists(IniPath())) << "the window kept its state";

    // The first window is gone, so f and ui must not be used from here on. Opening again also
    // points the controller menu at the new window.
    TCylinderForm& again = OpenWithMenus();
    EXPECT_EQ(again.SetupSnapshot(), setup) << "the set-up is kept between runs";
    again.OpenJob(path);
    EXPECT_EQ(again.Snapshot(), converted);
    EXPECT_EQ(again.windowTitle(), QStringLiteral("cylgen \u2014 part-17.ini"));
    // The controller is not chosen again in the second window, so the program has to be the Fanuc
    // one without any help from the test.
    EXPECT_EQ(MemoText(), programs["fanuc"]);
    const std::string sheet = Path("part-17.pdf");
    again.WriteSetupSheetTo(sheet);
    EXPECT_EQ(PdfPages(ReadFileBytes(QString::fromStdString(sheet))), 1);
    EXPECT_TRUE(boxes.empty()) << boxes.front().Text.toStdString();
}

}  // namespace
}  // namespace cylgen::test
