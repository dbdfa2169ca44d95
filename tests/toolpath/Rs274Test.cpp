// Proof against a real controller's interpreter: programs of the generator are run through the standalone
// G-code interpreter rs274 (Debian package linuxcnc-uspace, no realtime needed), and every traverse and feed
// it prints must be the move the toolpath model reads from the same program.
// How rs274 is run: tests/common/Rs274Run.h.
#include "toolpath/Toolpath.h"

#include "generator/GCode.h"
#include "tests/common/ListSink.h"
#include "tests/common/Printers.h"
#include "tests/common/Rs274Run.h"
#include "tests/common/SeededJobs.h"
#include "tests/common/SetupJobs.h"
#include "tests/common/WorkedExample.h"
#include "toolpath/ControllerCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    const TToolpath model = ReadToolpath(sink.Lines, U'.');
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
    ExpectSameMoves(r, ReadToolpath(sink.Lines, c.Sep), stop);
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
    ExpectSameMoves(r, ReadToolpath(sink.Lines, U','), sink.Lines.size());
}

TEST(Rs274, TheReadmeListingRunsWithoutFindings)
{
    REQUIRE_RS274();
    const std::vector<std::string> lines = ProgramLines(RunnableExample());
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    const TControllerReport report = CheckForController(text);
    EXPECT_TRUE(report.Findings.empty()) << DescribeControllerFinding(report.Findings.front());
    const RunResult r = RunRs274(lines);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Errors, std::vector<std::string>{});
    ExpectSameMoves(r, ReadToolpath(lines, U'.'), lines.size());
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
    const TToolpath model = ReadToolpath(sink.Lines, U'.');
    ASSERT_GT(model.Moves.size(), 39000u);
    const RunResult r = RunRs274(sink.Lines);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Errors, std::vector<std::string>{});
    ExpectSameMoves(r, model, sink.Lines.size());
}

// The machine set-up makes a program run as it stands: seeded jobs with the set-up filled in run through the
// interpreter as written, no program end added and no spindle speed given by the test, and its moves are the
// model's. A return home or to the second home ends in moves of the interpreter that the model leaves alone
// (it loses the position there): those are traverses after the model's last move.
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
        const TToolpath model = ReadToolpath(sink.Lines, U'.');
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
