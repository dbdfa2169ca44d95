// The inputs' tooltips: what each input is, in the unit chosen, per minute or per revolution, and for the
// roughing depth and the finishing allowance on the diameter or per side, following the choices as they change.
#include "tests/ui/FormFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

namespace cylgen::test {
namespace {

// Choices are made by real clicks, so the tooltips are reached through the same signals a user
// causes, not by setting an index in code.
class InputToolTipTest : public FormTest {
protected:
    // Chooses an item of an option group with the mouse, as the user does.
    static void Choose(TRadioGroup* group, int item)
    {
        QTest::mouseClick(group->Button(item), Qt::LeftButton);
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_EQ(group->ItemIndex(), item);
    }
};

TEST_F(InputToolTipTest, TheToolTipsFollowTheUnitsTheFeedModeAndTheDiameterOrRadiusChoice)
{
    // The three numbers are item indices: units 0 is mm and 1 inches, mode 0 is diameter and 1
    // radius, feed 0 is per minute (G94) and 1 per revolution (G95).
    struct Case {
        int units, mode, feed;
        const char* feedrate;
        const char* roughing;
        const char* finishing;
        const char* startX;
        const char* clearanceX;
    };
    // The feed text depends on units and feed only, the other four on units and mode. Two choices
    // change from each row to the next. The worked numbers in the diameter texts are halves, 1.5
    // giving 0.75 a side and 0.05 giving 0.025, and they stay the same in inches because only the
    // unit's name is exchanged.
    const Case cases[] = {
        {0, 0, 0, "Feed of the cutting moves (G01), in mm per minute (G94)",
         "Roughing depth of cut: how much each roughing pass takes off, in mm on the diameter (1.5 takes 0.75 off "
         "each side)",
         "Finishing allowance: what the roughing leaves for the finishing cut, in mm: on the diameter in X (0.05 "
         "leaves 0.025 on each side), and as given in Z at the shoulder",
         "Start point X: the diameter of the stock where the cut begins (of the bore for a boring cut), in mm",
         "Clearance in X: how far off the work the tool comes back between passes, in mm on the diameter (1 is 0.5 "
         "per side)"},
        {0, 1, 1, "Feed of the cutting moves (G01), in mm per revolution of the spindle (G95)",
         "Roughing depth of cut: how much each roughing pass takes off, in mm per side (on the radius)",
         "Finishing allowance: what the roughing leaves for the finishing cut, in mm: per side in X (on the radius), "
         "and the same in Z at the shoulder",
         "Start point X: the radius of the stock where the cut begins (of the bore for a boring cut), in mm",
         "Clearance in X: how far off the work the tool comes back between passes, in mm per side (on the radius)"},
        {1, 0, 1, "Feed of the cutting moves (G01), in inches per revolution of the spindle (G95)",
         "Roughing depth of cut: how much each roughing pass takes off, in inches on the diameter (1.5 takes 0.75 "
         "off each side)",
         "Finishing allowance: what the roughing leaves for the finishing cut, in inches: on the diameter in X (0.05 "
         "leaves 0.025 on each side), and as given in Z at the shoulder",
         "Start point X: the diameter of the stock where the cut begins (of the bore for a boring cut), in inches",
         "Clearance in X: how far off the work the tool comes back between passes, in inches on the diameter (1 is "
         "0.5 per side)"},
        {1, 1, 0, "Feed of the cutting moves (G01), in inches per minute (G94)",
         "Roughing depth of cut: how much each roughing pass takes off, in inches per side (on the radius)",
         "Finishing allowance: what the roughing leaves for the finishing cut, in inches: per side in X (on the "
         "radius), and the same in Z at the shoulder",
         "Start point X: the radius of the stock where the cut begins (of the bore for a boring cut), in inches",
         "Clearance in X: how far off the work the tool comes back between passes, in inches per side (on the "
         "radius)"},
        // Back to the first choices: the tooltips follow every change, not only the first.
        {0, 0, 0, "Feed of the cutting moves (G01), in mm per minute (G94)",
         "Roughing depth of cut: how much each roughing pass takes off, in mm on the diameter (1.5 takes 0.75 off "
         "each side)",
         "Finishing allowance: what the roughing leaves for the finishing cut, in mm: on the diameter in X (0.05 "
         "leaves 0.025 on each side), and as given in Z at the shoulder",
         "Start point X: the diameter of the stock where the cut begins (of the bore for a boring cut), in mm",
         "Clearance in X: how far off the work the tool comes back between passes, in mm on the diameter (1 is 0.5 "
         "per side)"},
    };
    // One window serves all the rows, so each later row is reached by changing the choices of the
    // one before and not by a fresh start.
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    for (const Case& c : cases) {
        // The first and last rows expect the same texts, and the trace prints the same numbers for
        // both.
        SCOPED_TRACE(testing::Message() << "units " << c.units << ", mode " << c.mode << ", feed " << c.feed);
        // The tooltips are read after all three clicks, so the combinations passed through on the
        // way are not checked.
        Choose(ui.Units, c.units);
        Choose(ui.MeasurementMode, c.mode);
        Choose(ui.FeedRateMode, c.feed);
        EXPECT_EQ(ui.Feedrate->toolTip(), QString::fromLatin1(c.feedrate));
        EXPECT_EQ(ui.RoughingDOC->toolTip(), QString::fromLatin1(c.roughing));
        EXPECT_EQ(ui.FinishDOC->toolTip(), QString::fromLatin1(c.finishing));
        EXPECT_EQ(ui.StartpointX->toolTip(), QString::fromLatin1(c.startX));
        EXPECT_EQ(ui.ClearanceX->toolTip(), QString::fromLatin1(c.clearanceX));

        // Every length names the unit chosen; X names diameter or radius.
        const QString unit = c.units == 0 ? QStringLiteral("in mm") : QStringLiteral("in inches");
        const QString x = c.mode == 0 ? QStringLiteral("diameter") : QStringLiteral("radius");
        // Five of these inputs have no full text in the table, so this loop is what ties them to
        // the unit. The word "in" is part of the search, which keeps a stray "mm" elsewhere in a
        // text from passing.
        for (QLineEdit* length : {ui.WaypointX, ui.WaypointZ, ui.StartpointX, ui.StartpointZ, ui.EndpointX,
                                  ui.EndpointZ, ui.ClearanceX, ui.ClearanceZ, ui.RoughingDOC, ui.FinishDOC})
            EXPECT_TRUE(length->toolTip().contains(unit))
                << length->objectName().toStdString() << ": " << length->toolTip().toStdString();
        // The way point and end point are checked for diameter or radius only here. The clearance,
        // roughing and finishing texts also name it, but they are compared whole above.
        for (QLineEdit* across : {ui.WaypointX, ui.StartpointX, ui.EndpointX})
            EXPECT_TRUE(across->toolTip().contains(x)) << across->toolTip().toStdString();
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(InputToolTipTest, EveryInputHasOneAndTheCaptionsKeepNone)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // The list mixes check boxes, option groups, line edits and text boxes, hence the common
    // QWidget pointer. An input added to the window has to be added here too, or its missing
    // tooltip goes unnoticed.
    const std::vector<QWidget*> inputs{
        ui.NumberLines, ui.LineNumberIncrement, ui.Units,      ui.MeasurementMode, ui.FeedRateMode,
        ui.Waypoint,    ui.WaypointX,           ui.WaypointZ,  ui.StartpointX,     ui.StartpointZ,
        ui.EndpointX,   ui.EndpointZ,           ui.ClearanceX, ui.ClearanceZ,      ui.Feedrate,
        ui.RoughingDOC, ui.FinishDOC,           ui.Header,     ui.Footer};
    // An empty tooltip is Qt's default, so an input that was never given one fails here. The
    // message names the widget's class, not the field.
    for (QWidget* input : inputs)
        EXPECT_FALSE(input->toolTip().isEmpty()) << input->metaObject()->className();
    // The captions and the output box say what they said before: nothing more.
    for (QLabel* caption : f.findChildren<QLabel*>())
        EXPECT_TRUE(caption->toolTip().isEmpty()) << caption->text().toStdString();
    EXPECT_TRUE(ui.Memo1->toolTip().isEmpty());
}

TEST_F(InputToolTipTest, ChoicesReadFromTheSettingsFileAreInTheToolTipsAtStart)
{
    // The file has to be written before Open(), since the window reads its settings while it is
    // being made. No option is clicked in this test, so the texts can only come from the values
    // loaded.
    WriteIni("Units=1\r\nMeasurementMode=1\r\nFeedRateMode=1\r\n");
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // These show that the file was read at all; otherwise a wrong tooltip below could not be told
    // from settings that never arrived.
    ASSERT_EQ(ui.Units->ItemIndex(), 1);
    ASSERT_EQ(ui.MeasurementMode->ItemIndex(), 1);
    EXPECT_EQ(ui.Feedrate->toolTip(),
              QStringLiteral("Feed of the cutting moves (G01), in inches per revolution of the spindle (G95)"));
    EXPECT_EQ(ui.RoughingDOC->toolTip(),
              QStringLiteral("Roughing depth of cut: how much each roughing pass takes off, in inches per side (on "
                             "the radius)"));
}

// The tooltips are made anew only when a choice they name changes: a keystroke in an input leaves them as
// they are; a choice no option button shows (Units=-1, read as inches) is named all the same.
TEST_F(InputToolTipTest, AKeystrokeLeavesTheToolTipsAsTheyAreAndAChoiceMakesThemAnew)
{
    // Index -1 leaves both unit buttons unchosen, yet the texts still have to name a unit.
    WriteIni("Units=-1\r\n");
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    ASSERT_EQ(ui.Units->ItemIndex(), -1);
    EXPECT_EQ(ui.Feedrate->toolTip(), QStringLiteral("Feed of the cutting moves (G01), in inches per minute (G94)"));

    // The marker is a text the form would never make itself. Any rebuilding of the tooltips
    // overwrites it, so finding it again proves that none took place.
    const QString mark = QStringLiteral("left as it was");
    ui.Feedrate->setToolTip(mark);
    const std::string before = MemoText();
    QTest::keyClicks(ui.StartpointX, QStringLiteral("5"));
    // Without this check the marker could survive merely because the keystroke never reached the
    // form.
    ASSERT_NE(MemoText(), before) << "the keystroke regenerated";
    // Item 0 is the start value when the file does not set the mode, so this click changes no
    // choice.
    Choose(ui.MeasurementMode, 0);  // chosen already: nothing changes
    EXPECT_EQ(ui.Feedrate->toolTip(), mark);

    // A real change replaces the marker. The unit is still -1 at this point, so the new text stays
    // in inches.
    Choose(ui.FeedRateMode, 1);
    EXPECT_EQ(ui.Feedrate->toolTip(),
              QStringLiteral("Feed of the cutting moves (G01), in inches per revolution of the spindle (G95)"));
    // Moving from -1 to 0 counts as a change as well: the unit becomes mm while the feed stays per
    // revolution.
    Choose(ui.Units, 0);
    EXPECT_EQ(ui.Feedrate->toolTip(),
              QStringLiteral("Feed of the cutting moves (G01), in mm per revolution of the spindle (G95)"));
}

}  // namespace
}  // namespace cylgen::test
