// The program session: what it announces after a regeneration and after an edit by hand, and that an edit
// reads the output box only when someone wants its text.
#include "tests/ui/FormFixture.h"
#include "ui/ProgramSession.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace cylgen::test {
namespace {

// Checks which text, inputs, separator and generation error a session hands to its followers,
// first with sessions whose box is a plain callback, then with the session of an open form. Follow
// connects a recorder to Changed, so only announcements made after that call are captured.
// Generated brings its own text along, while Edited leaves the text to be fetched through the
// callback. Counting the calls of that callback shows when the box is really read.
struct Announced {
    std::string Text;
    TGCodeInputs Inputs;
    DecimalSeparator Separator;
    std::string GenerationError;
};

// Records every announcement of a session.
std::vector<Announced>& Follow(TProgramSession& session, std::vector<Announced>& seen)
{
    // The recorder holds the vector by reference, so the vector must exist whenever the session
    // announces. Text and inputs are copied into it, which lets a test compare earlier
    // announcements after later ones.
    QObject::connect(&session, &TProgramSession::Changed, &session,
                     [&seen](const std::string& text, const TGCodeInputs& inputs, DecimalSeparator separator,
                             const std::string& generationError) {
                         seen.push_back({text, inputs, separator, generationError});
                     });
    return seen;
}

TEST(ProgramSession, AnnouncesARegenerationWithItsTextInputsAndSeparator)
{
    int reads = 0;
    TProgramSession session([&reads] {
        ++reads;
        return std::string("box\n");
    });
    std::vector<Announced> seen;
    Follow(session, seen);
    // Setting the separator announces nothing by itself: after Generated the count is still 1, and
    // that one entry carries the comma.
    session.SetSeparator(U',');
    TGCodeInputs inputs;
    inputs.Feedrate = "2";
    session.Generated("N10 G00\n", inputs);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, "N10 G00\n");
    EXPECT_EQ(seen[0].Inputs, inputs);
    EXPECT_EQ(seen[0].Separator, U',');
    EXPECT_EQ(seen[0].GenerationError, "");
    EXPECT_EQ(session.Text(), "N10 G00\n");
    EXPECT_EQ(reads, 0) << "the generated text is the program; the box is not read back";
}

TEST(ProgramSession, AnEditByHandIsAnnouncedWithTheBoxTextAndTheLastInputs)
{
    int reads = 0;
    TProgramSession session([&reads] {
        ++reads;
        return std::string("edited\n");
    });
    TGCodeInputs inputs;
    inputs.StartpointX = "50";
    session.Generated("N10\n", inputs);
    EXPECT_EQ(session.Inputs(), inputs);

    // Nobody follows: no copy is kept, the box is read only when the text is asked for, and once.
    EXPECT_FALSE(session.Followed());
    session.Edited();
    session.Edited();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(session.Text(), "edited\n");
    EXPECT_EQ(session.Text(), "edited\n");
    EXPECT_EQ(reads, 1);

    std::vector<Announced> seen;
    Follow(session, seen);
    EXPECT_TRUE(session.Followed());
    // With a follower connected, the edit fetches the text at once. It also makes the text kept
    // from the earlier calls stale, so the read count goes from 1 to 2 although the box returns
    // the same string.
    session.Edited();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, "edited\n");
    EXPECT_EQ(seen[0].Inputs, inputs);
    EXPECT_EQ(reads, 2);
}

TEST(ProgramSession, AnnouncesTheGenerationErrorUntilAGenerationRunsToTheEnd)
{
    TProgramSession session([] { return std::string("N10\nM30\n"); });
    std::vector<Announced> seen;
    Follow(session, seen);
    // The error stays with the session across the edit that follows. The next Generated call,
    // which passes no error, clears it, so the three entries hold the error, the error and an
    // empty string.
    session.Generated("N10\n", {}, "Floating point division by zero");
    session.Edited();
    session.Generated("N10\nN20\n", {});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].GenerationError, "Floating point division by zero");
    EXPECT_EQ(seen[1].GenerationError, "Floating point division by zero")
        << "an edit by hand leaves the failed run's lines short of the end";
    EXPECT_EQ(seen[1].Text, "N10\nM30\n");
    EXPECT_EQ(seen[2].GenerationError, "");
    EXPECT_EQ(session.GenerationError(), "");
}

using ProgramSessionFormTest = FormTest;

TEST_F(ProgramSessionFormTest, HoldsWhatTheWindowShows)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    std::vector<Announced> seen;
    Follow(f.Session(), seen);
    EXPECT_EQ(f.Session().Text(), MemoText());
    EXPECT_EQ(f.Session().Inputs(), f.Snapshot());

    // One keystroke regenerates once and gives one announcement, whose inputs already hold the new
    // value.
    QTest::keyClicks(ui.EndpointX, "5");  // "485"
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, MemoText());
    EXPECT_EQ(seen[0].Inputs, f.Snapshot());
    EXPECT_EQ(seen[0].Inputs.EndpointX, "485");

    QTest::keyClicks(ui.Memo1, "%");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].Text, MemoText());
    // The typed character lands at the very start of the text, and the edit leaves the inputs
    // unchanged.
    EXPECT_EQ(seen[1].Text.front(), '%');
    EXPECT_EQ(seen[1].Inputs, f.Snapshot());

    // A failed regeneration hands on the lines written before the error, as the box shows them.
    ui.RoughingDOC->setText(QStringLiteral("0"));
    ASSERT_EQ(boxes.size(), 1u);
    // The failed run still counts as an announcement, the third after the keystroke and the edit.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].Text, MemoText());
    EXPECT_EQ(seen[2].Inputs.RoughingDOC, "0");
    EXPECT_EQ(seen[2].Text.find("G01"), std::string::npos) << "no pass was written";
    EXPECT_EQ(seen[2].GenerationError, "Floating point division by zero");
    boxes.clear();
}

}  // namespace
}  // namespace cylgen::test
