// Proof against a real controller's interpreter: programs of the generator are run through the standalone
// G-code interpreter rs274 (Debian package linuxcnc-uspace, no realtime needed), and every traverse and feed
// it prints must be the move the toolpath model reads from the same program.
// How rs274 is run: tests/common/Rs274Run.h.
#include "toolpath/Toolpath.h"

#include "generator/GCode.h"
#include "tests/common/Checked.h"
#include "tests/common/ListSink.h"
#include "tests/common/Printers.h"
#include "tests/common/Rs274Run.h"
#include "tests/common/SeededJobs.h"
#include "tests/common/SetupJobs.h"
#include "tests/common/WorkedExample.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace cylgen {
namespace {

using namespace test;

constexpr double kTolerance = 1e-4;

// The interpreter's moves must be the model's moves, in order, up to the line it stopped at.
void ExpectSameMoves(const RunResult& r, const TToolpath& model, std::size_t stopLine)
{
    std::vector<const TMove*> expected;
    for (const auto& m : model.Moves)
        if (static_cast<std::size_t>(m.Line) < stopLine)
            expected.push_back(&m);
    ASSERT_EQ(r.Moves.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TMove& m = *expected[i];
        const CanonMove& c = r.Moves[i];
        SCOPED_TRACE("move " + std::to_string(i) + ", program line " + std::to_string(m.Line + 1));
        EXPECT_EQ(c.Feed, m.Kind == TMoveKind::Feed);
        EXPECT_NEAR(c.X, m.To.X, kTolerance);
        EXPECT_NEAR(c.Z, m.To.Z, kTolerance);
        if (c.Feed) {
            EXPECT_NEAR(c.FeedRate, m.Feed, kTolerance);
        }
    }
}

#define REQUIRE_RS274()                                                                                                \
    ASSERT_TRUE(Rs274Available()) << kRs274 << " is missing: install the Debian package linuxcnc-uspace (make deps)"

enum class Shape { TurnChuck, TurnTail, BoreChuck, BoreTail };
enum class FeedCase { PerMinute, PerMinuteWithHeader, PerRevWithHeader };

struct MatrixCase {
    Shape Kind;
    bool Inches, Radius, Numbered, Footer;
    FeedCase FeedMode;
};

TGCodeInputs InputsFor(const MatrixCase& c)
{
    TGCodeInputs in;
    const bool bore = c.Kind == Shape::BoreChuck || c.Kind == Shape::BoreTail;
    const bool tail = c.Kind == Shape::TurnTail || c.Kind == Shape::BoreTail;
    if (c.Inches) {
        in.StartpointX = bore ? "0.8" : "2";
        in.EndpointX = bore ? "0.9" : "1.9";
        in.StartpointZ = tail ? "-1.2" : "0";
        in.EndpointZ = tail ? "0" : "-1.2";
        in.ClearanceX = in.ClearanceZ = "0.04";
        in.RoughingDOC = "0.02";
        in.FinishDOC = "0.002";
        in.Feedrate = c.FeedMode == FeedCase::PerRevWithHeader ? "0.006" : "4";
    } else {
        in.StartpointX = bore ? "20" : "50";
        in.EndpointX = bore ? "22" : "48";
        in.StartpointZ = tail ? "-30" : "0";
        in.EndpointZ = tail ? "0" : "-30";
        in.ClearanceX = in.ClearanceZ = "1";
        in.RoughingDOC = "0.5";
        in.FinishDOC = "0.05";
        in.Feedrate = c.FeedMode == FeedCase::PerRevWithHeader ? "0.15" : "120";
    }
    in.Units = c.Inches ? 1 : 0;
    in.MeasurementMode = c.Radius ? 1 : 0;
    in.FeedRateMode = c.FeedMode == FeedCase::PerRevWithHeader ? 1 : 0;
    in.NumberLines = c.Numbered;
    in.LineNumberIncrement = "5";
    if (c.FeedMode != FeedCase::PerMinute) {
        in.Header = {"g54", "", "m03 s800"};
        in.Waypoint = true;
        in.WaypointX = bore ? "0" : (c.Inches ? "3" : "70");
        in.WaypointZ = c.Inches ? "2" : "40";
    }
    if (c.Footer)
        in.Footer = {"m05", "m30"};
    return in;
}

std::string CaseName(const MatrixCase& c)
{
    static const char* const shapes[] = {"TurnChuck", "TurnTail", "BoreChuck", "BoreTail"};
    static const char* const feeds[] = {"G94", "G94Header", "G95Header"};
    return std::string(shapes[static_cast<int>(c.Kind)]) + (c.Inches ? "_Inch" : "_Mm") +
           (c.Radius ? "_Radius" : "_Diameter") + (c.Numbered ? "_Numbered" : "") + (c.Footer ? "_Footer" : "") + "_" +
           feeds[static_cast<int>(c.FeedMode)];
}

void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << CaseName(c);
}

std::vector<MatrixCase> AllMatrixCases()
{
    std::vector<MatrixCase> out;
    for (Shape s : {Shape::TurnChuck, Shape::TurnTail, Shape::BoreChuck, Shape::BoreTail})
        for (bool inches : {false, true})
            for (bool radius : {false, true})
                for (bool numbered : {false, true})
                    for (bool footer : {false, true})
                        for (FeedCase f :
                             {FeedCase::PerMinute, FeedCase::PerMinuteWithHeader, FeedCase::PerRevWithHeader})
                            out.push_back(MatrixCase{s, inches, radius, numbered, footer, f});
    return out;
}

class Rs274Matrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(Rs274Matrix, InterpreterMovesAreTheModelsMoves)
{
    REQUIRE_RS274();
    const MatrixCase& c = GetParam();
    TStringListSink sink;
    GenerateGCode(InputsFor(c), sink, U'.');
    const TToolpath model = Followed(SavedText(sink.Lines));
    ASSERT_GT(model.Moves.size(), 10u);

    const RunResult r = RunRs274(sink.Lines);
    ExpectSameMoves(r, model, sink.Lines.size());
    if (c.Footer) {
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Errors, std::vector<std::string>{});
    } else {
        // Without an M2/M30 in the footer the program has no end: the interpreter runs every move, then
        // refuses the file's end.
        EXPECT_EQ(r.Status, 1);
        ASSERT_FALSE(r.Errors.empty());
        EXPECT_EQ(r.Errors[0], "File ended with no percent sign or program end");
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, Rs274Matrix, ::testing::ValuesIn(AllMatrixCases()),
                         [](const auto& test) { return CaseName(test.param); });

// Programs the interpreter refuses by design of the program's rules, and where it stops.
struct RefusedCase {
    const char* Name;
    void (*Change)(TGCodeInputs&);
    DecimalSeparator Sep;
    const char* Message;
    const char* StopLineStart;  // the first program line that starts with this text is where it stops
};

const RefusedCase kRefusedCases[] = {
    {"BlockNumberWrappedNegative",
     [](TGCodeInputs& in) {
         in.NumberLines = true;
         in.LineNumberIncrement = "2147483647";
     },
     U'.', "Bad format unsigned integer", "N-2 "},
    {"NegativeFeed", [](TGCodeInputs& in) { in.Feedrate = "-2"; }, U'.', "Negative f word used", "F-2"},
    {"FeedPerRevolutionWithoutSpindleSpeed", [](TGCodeInputs& in) { in.FeedRateMode = 1; }, U'.',
     "Cannot feed with zero spindle speed in feed per rev mode", "G01 "},
    {"ZeroFeed", [](TGCodeInputs& in) { in.Feedrate = "0"; }, U'.', "Cannot do g1 with zero feed rate", "G01 "},
    {"ExponentFormOfHugeValues",
     [](TGCodeInputs& in) {
         in.StartpointX = "1e18";
         in.EndpointX = "1e18";
     },
     U'.', "E word with no G70, G76, M66, M67 or M68 to use it", "G00 "},
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.Name << " with " << SeparatorText(c.Sep) << ": \"" << c.Message << "\" at the line starting \""
        << c.StopLineStart << "\"";
}

class Rs274Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Rs274Refused, InterpreterStopsWhereExpected)
{
    REQUIRE_RS274();
    const RefusedCase& c = GetParam();
    TGCodeInputs in;
    in.StartpointX = "50";
    in.EndpointX = "48";
    in.EndpointZ = "-30";
    in.Feedrate = "100";
    in.Footer = {"m30"};
    c.Change(in);
    TStringListSink sink;
    GenerateGCode(in, sink, c.Sep);
    std::size_t stop = 0;
    while (stop < sink.Lines.size() && !sink.Lines[stop].starts_with(c.StopLineStart))
        ++stop;
    ASSERT_LT(stop, sink.Lines.size()) << "no line starts with " << c.StopLineStart;

    const RunResult r = RunRs274(sink.Lines);
    EXPECT_EQ(r.Status, 1);
    ASSERT_EQ(r.Errors.size(), 2u);
    EXPECT_EQ(r.Errors[0], c.Message);
    EXPECT_EQ(r.Errors[1], sink.Lines[stop]);
    ExpectSameMoves(r, Followed(SavedText(sink.Lines), c.Sep), stop);
}

INSTANTIATE_TEST_SUITE_P(Generated, Rs274Refused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(Rs274, ProgramReadWithADecimalCommaRuns)
{
    // The inputs as a user with a comma locale types them: the program's numbers still have ".".
    REQUIRE_RS274();
    TGCodeInputs in;
    in.StartpointX = "50,5";
    in.EndpointX = "48,25";
    in.EndpointZ = "-30,5";
    in.Feedrate = "0,2";
    in.FeedRateMode = 1;
    in.Header = {"s800 m3"};
    in.Footer = {"m5", "m30"};
    TStringListSink sink;
    GenerateGCode(in, sink, U',');
    EXPECT_EQ(sink.Lines[0], "(Start Point X50.5000 Z0.0000)");
    for (const auto& line : sink.Lines)
        EXPECT_FALSE(HasDecimalComma(line)) << line;
    const RunResult r = RunRs274(sink.Lines);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Errors, std::vector<std::string>{});
    ExpectSameMoves(r, Followed(SavedText(sink.Lines), U','), sink.Lines.size());
}

TEST(Rs274, TheReadmeListingRunsWithoutFindings)
{
    REQUIRE_RS274();
    const std::vector<std::string> lines = ProgramLines(RunnableExample());
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    const ControllerVerdict report = ControllerCheck(text);
    EXPECT_TRUE(report.Findings.empty()) << DescribeFinding(report.Findings.front());
    const RunResult r = RunRs274(lines);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Errors, std::vector<std::string>{});
    ExpectSameMoves(r, Followed(SavedText(lines)), lines.size());
}

TEST(Rs274, LargeProgramMatches)
{
    REQUIRE_RS274();
    TGCodeInputs in;
    in.StartpointX = "100";
    in.EndpointX = "0";
    in.EndpointZ = "-80";
    in.RoughingDOC = "0.01";
    in.Feedrate = "300";
    in.NumberLines = true;
    in.Footer = {"m30"};
    TStringListSink sink;
    GenerateGCode(in, sink, U'.');
    const TToolpath model = Followed(SavedText(sink.Lines));
    ASSERT_GT(model.Moves.size(), 39000u);
    const RunResult r = RunRs274(sink.Lines);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Errors, std::vector<std::string>{});
    ExpectSameMoves(r, model, sink.Lines.size());
}

// The machine set-up makes a program run as it stands: seeded jobs with the set-up filled in run through the
// interpreter as written, no program end added and no spindle speed given by the test, and its moves are the
// model's, which follows them without a word from any check but the safety check's about the job itself (a job
// towards the tailstock; the seeded jobs' sound inputs: MachineSetupTest.cpp). A return home or to the second home ends
// in the interpreter's traverses to a home position the model only knows to lie beyond the stock: those come after the
// model's last move.
TEST(Rs274, ProgramsWithTheMachineSetUpRunAsWritten)
{
    REQUIRE_RS274();
    SeededJobs jobs(20261220);
    SetupJobs setups(5);
    int programs = 0;
    std::size_t moves = 0;
    for (; programs < 120; ++programs) {
        const TGCodeInputs in = JobForProfile(jobs.Next(), TController::LinuxCnc);
        const TMachineSetup setup = setups.For(in, TController::LinuxCnc);
        TStringListSink sink;
        GenerateGCode(in, setup, sink, U'.');
        SCOPED_TRACE(::testing::PrintToString(in));
        TToolpath model = Checked(SavedText(sink.Lines), in);
        for (const TFinding& f : model.Findings.Items())
            EXPECT_EQ(f.Source, TFindingSource::Safety) << DescribeFinding(f);
        std::erase_if(model.Moves, [](const TMove& m) { return m.ToHome != 0 || m.FromHome != 0; });
        RunResult r = RunRs274(sink.Lines);
        ASSERT_EQ(r.Status, 0) << (r.Errors.empty() ? "" : r.Errors.front());
        EXPECT_EQ(r.Errors, std::vector<std::string>{});
        const bool home =
            setup.Return == static_cast<int>(TReturn::Home) || setup.Return == static_cast<int>(TReturn::SecondHome);
        ASSERT_GE(r.Moves.size(), model.Moves.size());
        for (std::size_t k = model.Moves.size(); k < r.Moves.size(); ++k)
            EXPECT_FALSE(r.Moves[k].Feed) << "move " << k << " after the model's last";
        EXPECT_EQ(r.Moves.size() > model.Moves.size(), home);
        r.Moves.resize(model.Moves.size());
        ExpectSameMoves(r, model, sink.Lines.size());
        moves += model.Moves.size();
    }
    std::printf("rs274: %d programs with the machine set-up, %zu moves, every one the model's\n", programs, moves);
}

}  // namespace
}  // namespace cylgen

namespace cylgen {
namespace {

using namespace test;

// The interpreter's moves with the coordinate system offsets it reports applied: where the tool really goes,
// in the coordinates the program starts in (its offsets are all 0 at the start).
std::vector<CanonMove> MachineMoves(const RunResult& r)
{
    std::vector<CanonMove> moves = r.Moves;
    for (CanonMove& m : moves) {
        m.X += m.OffsetX;
        m.Z += m.OffsetZ;
    }
    return moves;
}

// The forms a hand-edited program writes its moves in, each as the interpreter reads it: the moves the model follows
// are the interpreter's, offsets applied; what the model does not follow, the interpreter runs.
struct FormFixture {
    const char* Name;
    std::string Lines;  // after the set-up in G54, the spindle, a feed and a rapid to X51 Z1
    bool Followed;
    std::size_t HomeAfter = 0;  // the interpreter's moves after the last one the model follows (to its home)
    std::string Before = {};    // before that rapid, the program's first move
};

void PrintTo(const FormFixture& c, std::ostream* os)
{
    *os << c.Name;
}

const FormFixture kFormFixtures[] = {
    {"blank in a number", "G01 X48 Z- 45\n", true},
    {"blank in a number of a rapid", "G00 X49 Z-3 5\n", true},
    {"blank in the feed", "F1 0\nG01 X50 Z-1\n", true},
    {"G28 through a point", "G28 X40 Z-20\n", true, 1},
    {"G30 through a point", "G30 X40 Z-20\n", true, 1},
    {"G52", "G52 Z-30\nG00 X50 Z1\nG01 Z-10\n", true},
    {"G92 mid-program", "G92 X61 Z1\nG00 X50 Z1\nG01 Z-10\n", true},
    {"G92 cleared and restored", "G92 X61 Z1\nG92.2\nG00 X50 Z1\nG92.3\nG00 X50 Z2\n", true},
    {"G10 L20 and a switch", "G10 L20 P2 X61 Z1\nG55\nG00 X50 Z1\nG54\nG00 X50 Z2\n", true},
    {"G10 L2 of both systems and a switch", "G00 X50 Z1\nG55 G00 X50 Z1\nG54 G00 X52\n", true, 0,
     "G10 L2 P1 X0 Z0\nG10 L2 P2 X4 Z-30\n"},
    // Once the job's system has its place, an offset of it the machine keeps is not known to the program.
    {"G10 L2 of the job's system after the first move", "G10 L2 P1 X0 Z0\nG00 X50 Z1\n", false},
    {"G91 stretch", "G91 G01 Z-40\nX-2\nG90 G00 X60\n", true},
    {"a code in a comment", "G8 (G7) G00 X30 Z5\n", true},
    {"lower case, leading zeros and signs", "g0 x+040. z-010\n", true},
    {"modal move without G", "X40 Z-10\n", true},
    {"block delete", "/G00 X40 Z-10\n", true},
    {"G53", "G53 G00 X40 Z-20\n", false},
    {"G55 of the machine", "G55\nG00 X50 Z1\n", false},
    {"expression", "G00 X[40] Z1\n", false},
    {"parameter", "#100=40\nG00 X#100 Z1\n", false},
    {"arc", "G02 X50 Z-5 R20\n", false},
};

class Rs274Forms : public ::testing::TestWithParam<FormFixture> {};

TEST_P(Rs274Forms, TheInterpreterReadsTheFormAsTheModelDoes)
{
    REQUIRE_RS274();
    const FormFixture& c = GetParam();
    const std::string program = "G7 G21 G90 G94 G54\nS800 M3\nF100\n" + c.Before + "G00 X51 Z1\n" + c.Lines + "M30\n";
    const RunResult r = RunRs274Text(program);
    ASSERT_EQ(r.Status, 0) << (r.Errors.empty() ? "" : r.Errors[0]) << "\n" << program;
    const TToolpath model = Followed(program);
    std::vector<const TMove*> moves;
    for (const TMove& m : model.Moves)
        if (m.ToHome == 0)
            moves.push_back(&m);
    bool notChecked = false;
    for (const TFinding& f : model.Findings.Items())
        notChecked = notChecked || (f.Source == TFindingSource::Reader && f.Severity == TSeverity::Unsafe);
    EXPECT_EQ(notChecked, !c.Followed) << program;
    if (!c.Followed)
        return;
    const std::vector<CanonMove> theirs = MachineMoves(r);
    ASSERT_EQ(theirs.size(), moves.size() + c.HomeAfter) << program << r.Canon;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE("move " + std::to_string(i) + ", program line " + std::to_string(moves[i]->Line + 1));
        EXPECT_EQ(theirs[i].Feed, moves[i]->Kind == TMoveKind::Feed);
        EXPECT_NEAR(theirs[i].X, moves[i]->To.X, kTolerance);
        EXPECT_NEAR(theirs[i].Z, moves[i]->To.Z, kTolerance);
        if (theirs[i].Feed) {
            EXPECT_NEAR(theirs[i].FeedRate, moves[i]->Feed, kTolerance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HandEdited, Rs274Forms, ::testing::ValuesIn(kFormFixtures), [](const auto& test) {
    std::string name;
    for (const char* p = test.param.Name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
});

}  // namespace
}  // namespace cylgen
