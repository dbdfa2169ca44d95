// Start-up from the settings file, the regeneration triggers, the two state rules, the clearance mirroring,
// errors in generations and the save of the settings at shutdown.
#include "tests/ui/FormFixture.h"

#include "settings/Settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace cylgen::test {
namespace {

using LifecycleTest = FormTest;

// Both colour groups are compared with the application's active Base colour, so the answer does
// not depend on whether the box is enabled at that moment. A box that merely took the style's own
// disabled colour does not count by that alone.
bool HasWindowBackground(const QLineEdit* edit)
{
    return edit->palette().color(QPalette::Disabled, QPalette::Base) ==
               QApplication::palette().color(QPalette::Active, QPalette::Base) &&
           edit->palette().color(QPalette::Active, QPalette::Base) ==
               QApplication::palette().color(QPalette::Active, QPalette::Base);
}

// The greyed counterpart of HasWindowBackground: the Base colour of the box must equal the
// application's Window colour, again in both groups, whatever the enabled state.
bool HasFaceBackground(const QLineEdit* edit)
{
    return edit->palette().color(QPalette::Active, QPalette::Base) ==
               QApplication::palette().color(QPalette::Active, QPalette::Window) &&
           edit->palette().color(QPalette::Disabled, QPalette::Base) ==
               QApplication::palette().color(QPalette::Active, QPalette::Window);
}

TEST_F(LifecycleTest, MissingSettingsFileGivesTheFallbacksAndTheirProgram)
{
    // The form is built by hand here and FormCreate is called explicitly, so that the spy is
    // connected first and counts the regenerations that happen during start-up.
    TCylinderForm f(Hooks());
    TFormControls& ui = Controls(f);
    QSignalSpy regenerations(&f, &TCylinderForm::Regenerated);
    f.FormCreate(&f);
    EXPECT_EQ(regenerations.count(), 3);
    EXPECT_TRUE(f.Wired());

    // A default-constructed TGCodeInputs holds the fallback of every input, which makes it the
    // expected result when there is no file to read.
    EXPECT_EQ(f.Snapshot(), TGCodeInputs{});
    EXPECT_EQ(ui.LineNumberIncrement->text(), QStringLiteral("10"));
    EXPECT_EQ(ui.ClearanceX->text(), QStringLiteral("1.0"));
    EXPECT_EQ(ui.Units->ItemIndex(), 0);
    EXPECT_TRUE(ui.Header->toPlainText().isEmpty());
    EXPECT_EQ(BoxText(ui.Memo1), ProgramText(TGCodeInputs{}));
    // Both state rules applied: numbering and way point off.
    EXPECT_FALSE(ui.LineNumberIncrement->isEnabled());
    EXPECT_FALSE(ui.WaypointX->isEnabled());
    EXPECT_TRUE(HasFaceBackground(ui.LineNumberIncrement));
    EXPECT_TRUE(HasFaceBackground(ui.WaypointZ));
    // Loading writes nothing.
    EXPECT_FALSE(QFile::exists(IniPath()));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LifecycleTest, StoredInputsReachTheControlsAndTheProgram)
{
    // Units=-3 names no item of the group and must arrive as -1, no choice. The two empty header
    // lines count because NumberofHeaderLines is 3, not because they hold text.
    WriteIni(WorkedExampleIni() + "Units=-3\r\nMeasurementMode=1\r\nWaypoint=1\r\nWaypointX=60\r\nWaypointZ=20\r\n"
                                  "NumberofHeaderLines=3\r\nHeaderLine0=g54\r\nHeaderLine1=\r\nHeaderLine2=\r\n"
                                  "NumberofFooterLines=1\r\nFooterLine0=m30\r\n");
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    EXPECT_EQ(ui.StartpointX->text(), QStringLiteral("50"));
    EXPECT_EQ(ui.Units->ItemIndex(), -1);
    EXPECT_EQ(ui.MeasurementMode->ItemIndex(), 1);
    EXPECT_TRUE(ui.NumberLines->isChecked());
    EXPECT_TRUE(ui.LineNumberIncrement->isEnabled());
    EXPECT_TRUE(ui.Label5->isEnabled());
    EXPECT_TRUE(HasWindowBackground(ui.LineNumberIncrement));
    EXPECT_TRUE(ui.WaypointX->isEnabled());
    EXPECT_TRUE(ui.Label1->isEnabled());
    EXPECT_TRUE(HasWindowBackground(ui.WaypointX));
    EXPECT_TRUE(HasWindowBackground(ui.WaypointZ));
    // A stored empty last line comes back as a line of the box.
    EXPECT_EQ(ReadBoxLines(ui.Header), (std::vector<std::string>{"g54", "", ""}));
    EXPECT_EQ(ReadBoxLines(ui.Footer), (std::vector<std::string>{"m30"}));
    EXPECT_EQ(MemoText(), ProgramText(f.Snapshot()));
    // The way point contributes a rapid move only while its check box is on, so this line shows
    // that both the flag and the two coordinates got through.
    EXPECT_NE(MemoText().find("G00 X60.0000 Z20.0000"), std::string::npos);
    // With an increment of 10 the lines after the "(Header)" comment are numbered 60, 70 and 80:
    // an empty header line still uses up a block number. The stored "g54" comes out in capitals,
    // while the box itself keeps it as stored.
    EXPECT_NE(MemoText().find("(Header)\nN60 G54\nN70 \nN80 \n"), std::string::npos);
}

// A line break at the end of the box closes the last line and does not open another one. So "\n"
// is one empty line and "a\nb\n" is two lines, not three. A header with trailing empty lines can
// only come back whole if the text put into the box ends with an extra break.
TEST_F(LifecycleTest, BoxOfOneLineBreakHoldsOneEmptyLine)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    ui.Header->setPlainText(QStringLiteral("\n"));
    EXPECT_EQ(ReadBoxLines(ui.Header), (std::vector<std::string>{""}));
    ui.Header->setPlainText(QStringLiteral("a\nb\n"));
    EXPECT_EQ(ReadBoxLines(ui.Header), (std::vector<std::string>{"a", "b"}));
    // What the user typed stays exactly, no-break spaces included.
    ui.Header->setPlainText(QString::fromUtf8("g54\xc2\xa0x"));
    // QPlainTextEdit::toPlainText() turns U+00A0 into an ordinary space, so reading the box
    // through it alone would fail here.
    EXPECT_EQ(ReadBoxLines(ui.Header), (std::vector<std::string>{"g54\xc2\xa0x"}));
}

TEST_F(LifecycleTest, StoredZeroDepthShowsOneErrorAndTheWindowIsStillWired)
{
    // The zero is appended after the worked example's keys, and this last value is the one that
    // must take effect.
    WriteIni(WorkedExampleIni() + "RoughingDOC=0\r\n");
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // Exactly one box, however often the start-up regenerates. A second one would mean the same
    // failing inputs were reported twice before the user touched anything.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, ApplicationTitle());
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Floating point division by zero."));
    // The lines written before the error are shown.
    EXPECT_EQ(MemoText(), "N10 (Start Point X50.0000 Z0.0000)\nN20 (End Point X48.0000 Z-30.0000)\n"
                          "N30 (Clearances X1.00 Z1.00)\nN40 (Depth of Cut    Roughing:0.00    Finish:0.05)\n");
    EXPECT_TRUE(ui.LineNumberIncrement->isEnabled());

    // setText replaces the whole text in one change, so there is no intermediate value to fail on
    // and the number of boxes stays at one. That the program follows at all shows the handlers
    // were connected despite the error at start-up.
    ui.RoughingDOC->setText(QStringLiteral("0.5"));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(MemoText(), ProgramText(WorkedExample()));
}

TEST_F(LifecycleTest, TypingZeroDepthFailsUntilTheDepthIsCorrected)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // With the old text selected, the typed "0" replaces it in a single change, so a single error
    // is due.
    ui.RoughingDOC->selectAll();
    QTest::keyClicks(ui.RoughingDOC, "0");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Floating point division by zero."));
    // The same four comment lines as with a stored zero: generation stops at the first roughing
    // computation and keeps what it had written.
    EXPECT_EQ(SplitBoxLines(MemoText()).size(), 4u);

    QTest::keyClicks(ui.Feedrate, "5");  // any other input fails again while the depth reads zero
    EXPECT_EQ(boxes.size(), 2u);
    // The end point is 48.0 and the finish depth 0.05, so a start of 48.05 leaves nothing to
    // rough. The quotient becomes 0/0, an invalid operation, where a nonzero amount over zero gave
    // the division error.
    ui.StartpointX->setText(QStringLiteral("48.05"));  // nothing to rough either
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].Text, QStringLiteral("Invalid floating point operation."));

    // Two more changes with the depth still at zero give errors four and five. They also put the
    // start point and the feed rate back to values that yield the worked example's program, so
    // that the comparison at the end holds.
    ui.StartpointX->setText(QStringLiteral("50"));
    ui.Feedrate->setText(QStringLiteral("1"));
    EXPECT_EQ(boxes.size(), 5u);
    // The caret still stands behind the "0" typed earlier. The first key makes "0.", which fails
    // for the sixth time, and the second makes "0.5", which generates.
    QTest::keyClicks(ui.RoughingDOC, ".5");
    EXPECT_EQ(boxes.size(), 6u);  // "0." still reads zero
    EXPECT_EQ(MemoText(), ProgramText(WorkedExample()));
}

// Each row runs one action on a fresh window and gives the number of Regenerated signals it must
// cause. What counts is a change of the input's text or state, not the key press or call: three
// digits give 3, moving the caret gives 0, and setting the text already there gives 0. Boxes
// greyed by a state rule still regenerate when code changes them.
TEST_F(LifecycleTest, EachTriggerRegeneratesAsOftenAsItsInputChanges)
{
    struct Case {
        const char* what;
        std::function<void(TFormControls&)> action;
        int regenerations;
        const char* typedIntoBox = "";  // what the action typed at the start of the output box
    };
    const Case cases[] = {
        {"typing three digits", [](TFormControls& ui) { QTest::keyClicks(ui.StartpointX, "123"); }, 3},
        {"backspace",
         [](TFormControls& ui) {
             // The caret goes to the end first, because a backspace at the start of the text would
             // delete nothing and cause no regeneration.
             ui.EndpointZ->end(false);
             QTest::keyClick(ui.EndpointZ, Qt::Key_Backspace);
         },
         1},
        {"caret keys",
         [](TFormControls& ui) {
             QTest::keyClick(ui.StartpointX, Qt::Key_Home);
             QTest::keyClick(ui.StartpointX, Qt::Key_Right);
         },
         0},
        {"same text by code", [](TFormControls& ui) { ui.FinishDOC->setText(ui.FinishDOC->text()); }, 0},
        {"other text by code", [](TFormControls& ui) { ui.FinishDOC->setText(QStringLiteral("0.1")); }, 1},
        {"disabled way point box by code", [](TFormControls& ui) { ui.WaypointX->setText(QStringLiteral("7")); }, 1},
        {"increment", [](TFormControls& ui) { ui.LineNumberIncrement->setText(QStringLiteral("5")); }, 1},
        {"numbering check box", [](TFormControls& ui) { QTest::mouseClick(ui.NumberLines, Qt::LeftButton); }, 1},
        {"way-point check box by keyboard", [](TFormControls& ui) { QTest::keyClick(ui.Waypoint, Qt::Key_Space); }, 1},
        {"chosen item clicked again", [](TFormControls& ui) { QTest::mouseClick(ui.Units->Button(0), Qt::LeftButton); },
         0},
        {"other item clicked", [](TFormControls& ui) { QTest::mouseClick(ui.Units->Button(1), Qt::LeftButton); }, 1},
        {"other item by arrow key",
         [](TFormControls& ui) {
             // Arrow keys move the choice only from a button that has the focus, and a button gets
             // the focus only in an active window. A failed ASSERT leaves just this lambda, so the
             // count check in the loop below still runs and reports too.
             QWidget* window = ui.FeedRateMode->window();
             window->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(window));
             ui.FeedRateMode->Button(0)->setFocus();
             QTest::keyClick(ui.FeedRateMode->Button(0), Qt::Key_Down);
         },
         1},
        {"measurement mode", [](TFormControls& ui) { ui.MeasurementMode->SetItemIndex(1); }, 1},
        {"no item chosen", [](TFormControls& ui) { ui.MeasurementMode->SetItemIndex(-1); }, 0},
        {"header typed", [](TFormControls& ui) { QTest::keyClicks(ui.Header, "g5"); }, 2},
        {"header line break", [](TFormControls& ui) { QTest::keyClick(ui.Header, Qt::Key_Return); }, 1},
        {"header same text", [](TFormControls& ui) { ui.Header->setPlainText(ui.Header->toPlainText()); }, 0},
        {"footer by code", [](TFormControls& ui) { ui.Footer->setPlainText(QStringLiteral("m30")); }, 1},
        {"output box typed", [](TFormControls& ui) { QTest::keyClicks(ui.Memo1, "abc"); }, 0, "abc"},
        {"clearance Z typed", [](TFormControls& ui) { QTest::keyClicks(ui.ClearanceZ, "5"); }, 1},
    };
    for (const Case& c : cases) {
        // The order matters: destroying the previous window saves its settings. The file is
        // removed only after that, otherwise the next window would start from the last case's
        // inputs instead of the fallbacks.
        form.reset();
        QFile::remove(IniPath());
        TCylinderForm& f = Open();
        QSignalSpy regenerations(&f, &TCylinderForm::Regenerated);
        // Taken before the action, so that rows expecting no regeneration can check that the old
        // program is still in the box, with any typed text in front of it.
        const std::string before = MemoText();
        c.action(Controls(f));
        EXPECT_EQ(regenerations.count(), c.regenerations) << c.what;
        // Without a regeneration the box keeps its program, even where the inputs now read differently.
        EXPECT_EQ(MemoText(), c.regenerations ? ProgramText(f.Snapshot()) : c.typedIntoBox + before) << c.what;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LifecycleTest, EveryInputHasAControlOfItsNameThatHoldsItAndRegenerates)
{
    // Values that differ from the fallbacks and from one another, put into a window not wired yet.
    TGCodeInputs in;
    // The counter gives each text input its own number. Two inputs crossed over between controls
    // would then show up as a difference, which equal values would hide.
    int n = 0;
    for (const TInputRow& row : InputRows) {
        const std::string text = std::to_string(++n);
        switch (row.Kind) {
        // The opposite of the fallback, so a check box that was never set cannot pass by accident.
        case TInputKind::Check: in.*row.Check = row.FallbackValue == 0; break;
        // Any fallback other than 1 becomes 1, and a fallback of 1 becomes -1, which also takes
        // the state without a choice through the control.
        case TInputKind::Choice: in.*row.Choice = row.FallbackValue == 1 ? -1 : 1; break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: in.*row.Text = text; break;
        case TInputKind::Lines: in.*row.Lines = {"m" + text}; break;
        }
    }
    {
        // FormCreate is not called, so no handler reacts while the values go in. This matters for
        // ClearanceX and ClearanceZ, which get different numbers here: mirroring would overwrite
        // one with the other and the snapshot would no longer equal the input.
        TCylinderForm unwired(Hooks());
        unwired.PutInputs(in);
        EXPECT_EQ(unwired.Snapshot(), in);
    }
    QFile::remove(IniPath());  // the window saved them at its end

    // Each control, found by its input's name, reaches the snapshot and regenerates once when it changes.
    TCylinderForm& f = Open();
    n = 0;
    for (const TInputRow& row : InputRows) {
        // The "2." prefix keeps the texts different from one another and makes each setText a real
        // change. Whole-number inputs get such a text as well, since the snapshot holds what the
        // box shows and not its reading.
        const std::string text = "2." + std::to_string(++n);
        // The name is passed with its length, so it need not end in a null character.
        const QString name = QString::fromLatin1(row.Name.data(), static_cast<qsizetype>(row.Name.size()));
        // Object names are the link between the table of inputs and the window. Renaming a control
        // or a row without the other ends here with a null pointer.
        auto* control = f.findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << row.Name;
        // A new spy for each row starts its count at zero, so every row is judged by its own
        // change alone.
        QSignalSpy regenerations(&f, &TCylinderForm::Regenerated);
        const TGCodeInputs before = f.Snapshot();
        // The expectation starts from the present snapshot because the changes of earlier rows
        // stay in the window. Any difference beyond this row's input is a failure.
        TGCodeInputs expected = before;
        switch (row.Kind) {
        case TInputKind::Check:
            qobject_cast<QCheckBox*>(control)->click();
            expected.*row.Check = !(before.*row.Check);
            break;
        case TInputKind::Choice:
            qobject_cast<TRadioGroup*>(control)->SetItemIndex(1);
            expected.*row.Choice = 1;
            break;
        case TInputKind::WholeNumber:
        case TInputKind::Number:
            qobject_cast<QLineEdit*>(control)->setText(QString::fromStdString(text));
            expected.*row.Text = text;
            if (row.Text == &TGCodeInputs::ClearanceX)
                expected.ClearanceZ = text;  // mirrored
            break;
        case TInputKind::Lines:
            qobject_cast<QPlainTextEdit*>(control)->setPlainText(QStringLiteral("m30"));
            expected.*row.Lines = {"m30"};
            break;
        }
        EXPECT_EQ(regenerations.count(), 1) << row.Name;
        EXPECT_EQ(f.Snapshot(), expected) << row.Name;
        // The session must have received the same inputs as the controls show, so a regeneration
        // that ran on older values is caught as well.
        EXPECT_EQ(f.Session().Inputs(), expected) << row.Name;
    }
}

// Switching the way point off changes only the look, the enabled state and the program. The
// coordinates stay in their boxes, which is why switching it on again brings back the same X60 Z20
// move without any typing.
TEST_F(LifecycleTest, WaypointRuleGreysWithoutTouchingTheTexts)
{
    WriteIni("Waypoint=1\r\nWaypointX=60\r\nWaypointZ=20\r\n");
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    ui.Waypoint->setChecked(false);
    EXPECT_FALSE(ui.Label1->isEnabled());
    EXPECT_FALSE(ui.WaypointX->isEnabled());
    EXPECT_FALSE(ui.WaypointZ->isEnabled());
    EXPECT_TRUE(HasFaceBackground(ui.WaypointX));
    EXPECT_TRUE(HasFaceBackground(ui.WaypointZ));
    EXPECT_EQ(ui.WaypointX->text(), QStringLiteral("60"));
    EXPECT_EQ(MemoText().find("waypoint"), std::string::npos);

    ui.Waypoint->setChecked(true);
    EXPECT_TRUE(ui.Label1->isEnabled());
    EXPECT_TRUE(ui.WaypointZ->isEnabled());
    EXPECT_TRUE(HasWindowBackground(ui.WaypointX));
    EXPECT_TRUE(HasWindowBackground(ui.WaypointZ));
    EXPECT_NE(MemoText().find("G00 X60.0000 Z20.0000"), std::string::npos);
    // No other control changes with the rules.
    EXPECT_TRUE(ui.X->isEnabled());
    EXPECT_TRUE(ui.StartpointX->isEnabled());
}

TEST_F(LifecycleTest, NumberingRuleGreysTheIncrementAndDropsBlockNumbers)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // rfind with position 0 can only match at the very start, so a result of 0 means "begins
    // with". The check at the end of this test needs numbering to be on from the start.
    ASSERT_EQ(MemoText().rfind("N10 ", 0), 0u);
    ui.NumberLines->setChecked(false);
    EXPECT_FALSE(ui.LineNumberIncrement->isEnabled());
    EXPECT_FALSE(ui.Label5->isEnabled());
    EXPECT_TRUE(HasFaceBackground(ui.LineNumberIncrement));
    // The increment text survives the greying, so turning the numbering back on below reproduces
    // the worked example exactly.
    EXPECT_EQ(ui.LineNumberIncrement->text(), QStringLiteral("10"));
    EXPECT_EQ(MemoText().rfind("(Start Point X50.0000 Z0.0000)\n", 0), 0u);
    ui.NumberLines->setChecked(true);
    EXPECT_TRUE(HasWindowBackground(ui.LineNumberIncrement));
    EXPECT_EQ(MemoText(), ProgramText(WorkedExample()));
}

// One change of ClearanceX must give one regeneration, whichever handler does it. Always
// regenerating after the copy would give two when Z changes as well, and leaving it to Z's handler
// would give none when Z already holds the text.
TEST_F(LifecycleTest, ClearanceXIsMirroredWithExactlyOneRegeneration)
{
    struct Case {
        const char* x;
        const char* z;
        const char* typed;  // replaces the whole of ClearanceX
    };
    const Case cases[] = {
        {"1", "2", "2"},  // Z already holds the new text: the handler regenerates itself
        {"1", "1", "3"},  // Z changes: its own handler regenerates, nested
        {"1", "7", "1.5"},
    };
    for (const Case& c : cases) {
        // The old window saves its settings when it is destroyed, so it has to go before this
        // case's file is written, or it would overwrite it.
        form.reset();
        WriteIni(WorkedExampleIni() + "ClearanceX=" + c.x + "\r\nClearanceZ=" + c.z + "\r\n");
        TCylinderForm& f = Open();
        TFormControls& ui = Controls(f);
        // Loading must not mirror: a file with X=1 and Z=7 shows 1 and 7 until the user changes X.
        EXPECT_EQ(ui.ClearanceZ->text(), QString::fromLatin1(c.z)) << "loaded separately";
        QSignalSpy regenerations(&f, &TCylinderForm::Regenerated);
        ui.ClearanceX->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(regenerations.count(), 1) << c.typed;
        EXPECT_EQ(ui.ClearanceZ->text(), QString::fromLatin1(c.typed));
        TGCodeInputs expected = WorkedExample();
        expected.ClearanceX = expected.ClearanceZ = c.typed;
        EXPECT_EQ(MemoText(), ProgramText(expected)) << c.typed;
    }
}

TEST_F(LifecycleTest, TypingInClearanceZLeavesClearanceXAlone)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    ui.ClearanceZ->setText(QStringLiteral("4"));
    EXPECT_EQ(ui.ClearanceX->text(), QStringLiteral("1.0"));
    // The key is added at the end of "1.0", giving "1.05". The whole new text goes to Z, so the 4
    // set there before is lost.
    QTest::keyClicks(ui.ClearanceX, "5");  // the next change of X overwrites Z
    EXPECT_EQ(ui.ClearanceZ->text(), QStringLiteral("1.05"));
}

TEST_F(LifecycleTest, OutputEditsLastUntilTheNextInputChange)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // The session reports edits of the output box too, one per key, hence 3 after "M30". The
    // regeneration that follows replaces the whole text but counts as a single change, hence 4.
    QSignalSpy changes(&f.Session(), &TProgramSession::Changed);
    QTest::keyClicks(ui.Memo1, "M30");
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(MemoText().rfind("M30N10 ", 0), 0u);
    // A trailing space is enough to trigger a regeneration, as the text differs from before. The
    // typed "M30" is then gone.
    ui.FinishDOC->setText(QStringLiteral("0.05 "));
    EXPECT_EQ(MemoText(), ProgramText(f.Snapshot()));
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(LifecycleTest, LocaleChangeRereadsTheDecimalSeparator)
{
    QString point = QStringLiteral(".");
    TFormHooks hooks = Hooks();
    // The hook refers to the local variable, so assigning to it below changes what the form gets
    // the next time it asks.
    hooks.DecimalPoint = [&point] { return point; };
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open(hooks);
    TFormControls& ui = Controls(f);
    point = QStringLiteral(",");
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers at once, so the new separator can be checked on the very next line
    // without running the event loop.
    QCoreApplication::sendEvent(&f, &change);
    EXPECT_EQ(f.Separator(), U',');
    ui.StartpointX->setText(QStringLiteral("50,5"));
    // The comma reads the input; the program's numbers keep ".".
    EXPECT_NE(MemoText().find("(Start Point X50.5000 Z0.0000)"), std::string::npos);
}

// The length is counted in characters, not in UTF-16 units, so a symbol stored as a surrogate pair
// is accepted. Two characters or an empty string fall back to ".".
TEST(DecimalSeparator, IsTheLocaleSymbolWhenItIsOneCharacter)
{
    const std::pair<QString, DecimalSeparator> cases[] = {
        {QStringLiteral("."), U'.'},
        {QStringLiteral(","), U','},
        {QString(QChar(0x066B)), U'\u066B'},                   // Arabic decimal separator
        {QString::fromUcs4(U"\U0001D7CE", 1), U'\U0001D7CE'},  // one character in two UTF-16 units
        {QStringLiteral(",,"), U'.'},
        {QString(), U'.'},
    };
    for (const auto& [point, expected] : cases)
        EXPECT_EQ(DecimalSeparatorFrom(point), expected) << point.toStdString();
}

TEST_F(LifecycleTest, ClosingTheWindowSavesTheSettings)
{
    // Both ways of closing have to end in the same state: event loop left, window hidden, and
    // nothing saved until the form is destroyed.
    const std::function<void(TCylinderForm&)> closers[] = {
        [](TCylinderForm& f) { Controls(f).Exit1->trigger(); },
        [](TCylinderForm& f) { f.close(); },  // the title-bar button and the system menu
    };
    for (const auto& closeWindow : closers) {
        QFile::remove(IniPath());
        TCylinderForm& f = Open();
        TFormControls& ui = Controls(f);
        ui.StartpointX->setText(QStringLiteral("42"));
        // Three lines, the middle one empty: the last break only ends "m3". Together with the
        // cleared choice below, this checks values that are easily lost on the way through the
        // file.
        ui.Header->setPlainText(QStringLiteral("g54\n\nm3\n"));
        ui.Units->SetItemIndex(-1);
        // The snapshot is taken now because the form no longer exists when the file is compared
        // with it.
        const TGCodeInputs shown = f.Snapshot();
        // Closing the one window ends the event loop.
        QTimer::singleShot(0, &f, [&] { closeWindow(f); });
        // If closing does not end the loop, this timer does so after ten seconds, and the test
        // fails on the flag instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        bool stuck = false;
        QObject::connect(&guard, &QTimer::timeout, [&stuck] {
            stuck = true;
            QCoreApplication::quit();
        });
        guard.start(10000);
        // The close was only queued above and runs once the loop is going. Closing the window
        // before exec() would leave the loop with nothing to end it but the guard.
        QApplication::exec();
        EXPECT_FALSE(stuck);
        EXPECT_FALSE(f.isVisible());
        EXPECT_FALSE(QFile::exists(IniPath())) << "saved only when the window is destroyed";
        form.reset();
        ASSERT_TRUE(QFile::exists(IniPath()));
        EXPECT_EQ(LoadSettings(IniPath().toStdString()), shown);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LifecycleTest, OpeningAndClosingLeavesAFileTheUserDidNotChangeAsItWas)
{
    // Stored header and footer lines holding the Unicode line and paragraph separators, which the boxes show
    // as line breaks, as the command line reads them too.
    const std::string ls = "\xE2\x80\xA8", ps = "\xE2\x80\xA9";
    TGCodeInputs stored;
    stored.StartpointX = "50";
    const std::string lines = "NumberofHeaderLines=3\r\nHeaderLine0=g54\r\nHeaderLine1=a" + ls +
                              "b\r\nHeaderLine2=m3\r\n"
                              "NumberofFooterLines=1\r\nFooterLine0=m30" +
                              ps + "\r\n";
    // The foreign section in front must survive each save, byte for byte, along with the rest.
    std::string bytes = RewriteSettingsText("[Other]\r\nk=v\r\n", stored);
    // Everything from the header count to the end of the text is replaced, which relies on the
    // header and footer keys being written last. The count is 0 because the stored inputs have no
    // lines yet.
    bytes.replace(bytes.find("NumberofHeaderLines=0"), std::string::npos, lines);
    WriteFileBytes(IniPath(), bytes);

    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // Three stored lines show as four, since the separator inside "a…b" breaks the line in the
    // box.
    EXPECT_EQ(ReadBoxLines(ui.Header), (std::vector<std::string>{"g54", "a", "b", "m3"}));
    EXPECT_EQ(MemoText(), ProgramText(InputsAsBoxesHoldThem(LoadSettings(IniPath().toStdString()))));
    form.reset();
    // Writing the box back as it shows would store four header lines. Equal bytes therefore mean
    // that a box nobody edited keeps its stored form.
    EXPECT_EQ(ReadFileBytes(IniPath()), bytes);

    // A change to another input changes only that input's key.
    Controls(Open()).Feedrate->setText(QStringLiteral("0.2"));
    form.reset();
    std::string changed = bytes;
    // 12 is the length of "Feedrate=1.0"; only these characters may differ from the file as it
    // was.
    changed.replace(changed.find("Feedrate=1.0"), 12, "Feedrate=0.2");
    EXPECT_EQ(ReadFileBytes(IniPath()), changed);

    // A box the user edited is saved as it shows.
    Controls(Open()).Header->setPlainText(QStringLiteral("g54\nm3\n"));
    form.reset();
    // Once edited, the box is what counts, and the stored line with the separator in it is gone.
    EXPECT_EQ(LoadSettings(IniPath().toStdString()).Header, (std::vector<std::string>{"g54", "m3"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LifecycleTest, FailedSaveOfTheSettingsShowsTheErrorBox)
{
    ASSERT_TRUE(QDir().mkpath(IniPath()));  // a folder where the file should be
    Open();
    form.reset();
    // One box in all: opening with a folder at the settings path reports nothing, and only the
    // save does.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(IniPath())))
        << boxes[0].Text.toStdString();
    EXPECT_TRUE(boxes[0].Text.endsWith(QLatin1Char('.')));
}

// The bytes as written: Windows' C library would turn "\n" into "\r\n" on a file opened in text mode.
#ifdef O_BINARY
constexpr int BinaryMode = O_BINARY;
#else
// Without O_BINARY there is no text mode to switch off, and OR-ing 0 into the flags changes
// nothing.
constexpr int BinaryMode = 0;
#endif

// What the process writes to standard error while `action` runs.
std::string StandardErrorOf(const std::function<void()>& action)
{
    // Text still waiting in the buffer belongs to the time before the action, so it is flushed to
    // the real standard error first.
    std::fflush(stderr);
    // The process number in the name keeps test programs running side by side from sharing one
    // file.
    const QString file =
        QDir::temp().filePath(QStringLiteral("cylgen-stderr-%1").arg(QCoreApplication::applicationPid()));
    // This duplicate is the only way back to the original stream once descriptor 2 points to the
    // file. The file's own descriptor can be closed after that, because 2 keeps it open.
    const int saved = ::dup(2);
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | BinaryMode, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    action();
    // Flushed before descriptor 2 is put back, or buffered output of the action would miss the
    // file and end up on the real stream.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text = ReadFileBytes(file);
    QFile::remove(file);
    return text;
}

TEST_F(LifecycleTest, TheFirstSaveMakesTheSettingsFolderForTheUserAlone)
{
    // Two folder levels are missing here, so the save has to make both and not just the last one.
    const QString path = dir.filePath(QStringLiteral("config/cylgen/Data.ini"));
    TFormHooks hooks = Hooks();
    hooks.SettingsPath = path.toStdString();
    Controls(Open(hooks)).StartpointX->setText(QStringLiteral("42"));
    form.reset();
    // The message after << is evaluated only when the check fails, so boxes[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(boxes.empty()) << boxes[0].Text.toStdString();
    EXPECT_EQ(LoadSettings(path.toStdString()).StartpointX, "42");
#ifndef _WIN32  // on Windows the folders take the access the user's own folders give
    // Compared for equality, so any right for the group or for others fails. Qt reports the
    // owner's rights and the current user's rights separately, and both are expected because the
    // user running the test owns the folders.
    for (const QString& made : {dir.filePath(QStringLiteral("config")), dir.filePath(QStringLiteral("config/cylgen"))})
        EXPECT_EQ(QFile::permissions(made), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                                QFile::WriteUser | QFile::ExeUser)
            << made.toStdString();
#endif
}

TEST_F(LifecycleTest, AFailedSaveKeepsTheBoxTextAndWritesTheSystemsReasonToStandardError)
{
    struct Case {
        std::function<void()> spoil;
        QString path;
        std::string reason;
    };
    const Case cases[] = {
        {[this] { QDir().mkpath(IniPath()); }, IniPath(), "Is a directory"},  // a folder where the file should be
        {[this] { WriteFileBytes(dir.filePath(QStringLiteral("file")), ""); },
         dir.filePath(QStringLiteral("file/cylgen/Data.ini")), "Not a directory"},  // a file where a folder should be
    };
    for (const auto& c : cases) {
        boxes.clear();
        // The obstacle is put in place before the window opens, so the form lives through its
        // whole session with a path it cannot write to.
        c.spoil();
        TFormHooks hooks = Hooks();
        hooks.SettingsPath = c.path.toStdString();
        Open(hooks);
        // The save runs in the form's destructor, so destroying it is the action whose error
        // output is captured.
        const std::string err = StandardErrorOf([this] { form.reset(); });
        ASSERT_EQ(boxes.size(), 1u);
        const QString shown = QDir::toNativeSeparators(c.path);
        EXPECT_EQ(boxes[0].Text, QStringLiteral("Unable to write to ") + shown + QLatin1Char('.'));
        // The box names only the file, while standard error adds the system's own wording of the
        // reason. This is where the two cases differ.
        EXPECT_EQ(err, "cylgen: Unable to write to " + shown.toStdString() + ". " + c.reason + ".\n");
    }
}

}  // namespace
}  // namespace cylgen::test

namespace cylgen::test {
namespace {

TEST_F(LifecycleTest, HeaderLinesAsLongAsTheBoxHoldsSurviveEverySession)
{
    // Lines typed into the box up to the 4096 characters it holds are saved, loaded and saved again whole.
    const std::vector<std::string> lines = {std::string(3000, 'g'), std::string(4096, 'f')};
    // No break follows the second line, so the box holds exactly two lines, one of them at the
    // full 4096 characters.
    Controls(Open()).Footer->setPlainText(QString::fromStdString(lines[0] + "\n" + lines[1]));
    form.reset();
    EXPECT_EQ(LoadSettings(IniPath().toStdString()).Footer, lines);
    // The second session only opens and closes, which shows that loading and saving again does not
    // shorten the lines.
    EXPECT_EQ(ReadBoxLines(Controls(Open()).Footer), lines);
    form.reset();
    EXPECT_EQ(LoadSettings(IniPath().toStdString()).Footer, lines);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LifecycleTest, ValuesTheReadingCutsAreToldOnStandardError)
{
    // The header line is over the limit and must be cut with a warning. The footer line has
    // exactly 4096 characters, the longest that is read whole, and must cause none.
    WriteIni(WorkedExampleIni() + "NumberofHeaderLines=1\r\nHeaderLine0=" + std::string(5000, 'h') +
             "\r\nNumberofFooterLines=1\r\nFooterLine0=" + std::string(4096, 'f') + "\r\n");
    const QString errPath = dir.filePath(QStringLiteral("stderr"));
    // The same order of steps as in StandardErrorOf, here around the opening, since the warning
    // appears while the settings are read. The form stays open afterwards for the checks on its
    // boxes.
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(QFile::encodeName(errPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | BinaryMode, 0600);
    ::dup2(file, 2);
    ::close(file);
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    const std::string err = ReadFileBytes(errPath);
    EXPECT_NE(err.find("cylgen: warning: HeaderLine0 holds 5000 characters; only its first 4096 are read\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("FooterLine0"), std::string::npos) << err;  // a line the box holds whole
    EXPECT_EQ(ReadBoxLines(ui.Header), (std::vector<std::string>{std::string(4096, 'h')}));
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace cylgen::test
