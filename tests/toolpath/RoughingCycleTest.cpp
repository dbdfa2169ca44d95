// The roughing and finishing cycles G71 and G70, hand-written in each controller's words: expanded into the
// controller's moves, checked against the stock like any other move, and "not checked" with the line where they
// cannot be expanded.
#include "generator/Errors.h"
#include "generator/GCode.h"
#include "tests/common/Checked.h"
#include "tests/common/ListSink.h"
#include "tests/common/Printers.h"
#include "tests/common/SeededJobs.h"
#include "tests/common/WorkedExample.h"
#include "toolpath/RoughingCycle.h"
#include "toolpath/Toolpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace cylgen {
namespace {

using namespace test;

// The worked example (X50 Z0 to X48 Z-30, clearances 1, depth 0.5 and allowance 0.05 on the diameter) roughed
// by a Fanuc-style lathe's G71 and finished by its G70.
std::string FanucCycle(const std::string& allowance = "U0.05 W0.05")
{
    return "%\n"
           "G18 G21 G99\n"
           "S800 M3\n"
           "G00 X51.000 Z1.000\n"
           "G71 U0.25 R0.5\n"
           "G71 P100 Q120 " +
           allowance +
           " F0.15\n"
           "N100 G00 X48.000\n"
           "N110 G01 Z-30.000 F0.1\n"
           "N120 X51.000\n"
           "G70 P100 Q120\n"
           "G00 X51.000 Z1.000\n"
           "M30\n"
           "%\n";
}

TGCodeInputs Example()
{
    TGCodeInputs in = WorkedExample();
    in.FeedRateMode = 1;
    in.Feedrate = "0.15";
    return in;
}

TEST(RoughingCycle, FanucCycleIsExpandedAndLeavesTheAllowanceForG70)
{
    const TToolpath path = Checked(FanucCycle(), Example(), U'.', TController::Fanuc, TLineEnds::AsGiven);
    EXPECT_FALSE(path.Unsafe()) << DescribeFinding(path.Findings.Items().front());
    // Passes every 0.25 on the radius from 25.5 down to 24.025 (the allowance): 25.25 ... 24.25, then along
    // the profile shifted by the allowances.
    std::vector<double> passes;
    double contourR = 1e9, contourZ = -1e9;
    for (const TMove& m : path.Moves) {
        if (!m.Cycle || m.Kind != TMoveKind::Feed || m.Section != TMoveSection::Roughing)
            continue;
        if (m.From.X == m.To.X && m.To.Z < m.From.Z && m.From.Z > 0.99)
            passes.push_back(m.To.X);
        contourR = std::min(contourR, m.To.X);
        contourZ = std::max(contourZ, m.To.Z);
    }
    EXPECT_EQ(passes, (std::vector<double>{25.25, 25.0, 24.75, 24.5, 24.25, 24.025}));
    EXPECT_DOUBLE_EQ(contourR, 24.025);
    // The finishing cycle runs the profile as written at its own feed, and returns to the start point.
    std::vector<const TMove*> finish;
    for (const TMove& m : path.Moves)
        if (m.Cycle && m.Section == TMoveSection::Finishing)
            finish.push_back(&m);
    ASSERT_EQ(finish.size(), 4u);
    EXPECT_EQ(finish[1]->To, (TPoint{24.0, -30.0}));
    EXPECT_EQ(finish[1]->Feed, 0.1);
    EXPECT_EQ(finish[3]->To, (TPoint{25.5, 1.0}));
    EXPECT_EQ(path.Figures.RoughingPasses, 6);
    // The figures say whose cycle is drawn.
    EXPECT_EQ(FigureLines(path).back(), "Cycles (G71, G70): the controller's own, drawn and checked as cylgen "
                                        "expands them, each roughing pass in a colour of its own");
}

// The manuals' kind of example: a profile with a taper and a chamfer out to the start diameter, written with U and
// W. Each pass ends where it meets the profile shifted by the allowances, on the taper as on the chamfer.
TEST(RoughingCycle, FanucTaperProfileInIncrementsEndsEachPassOnTheShiftedProfile)
{
    const std::string program = "%\n"
                                "G18 G21 G99\n"
                                "S500 M3\n"
                                "G00 X100. Z2.\n"
                                "G71 U2. R1.\n"
                                "G71 P10 Q50 U0.4 W0.1 F0.3\n"
                                "N10 G00 X40.\n"
                                "N20 G01 Z-30. F0.15\n"
                                "N30 X60. W-30.\n"
                                "N40 W-20.\n"
                                "N50 X100. W-10.\n"
                                "G70 P10 Q50\n"
                                "M30\n"
                                "%\n";
    const TToolpath path = Followed(program, U'.', TController::Fanuc);
    EXPECT_FALSE(path.Unsafe()) << DescribeFinding(path.Findings.Items().front());
    const auto endsAt = [&](double x, double z) {
        return std::any_of(path.Moves.begin(), path.Moves.end(), [&](const TMove& m) {
            return m.Kind == TMoveKind::Feed && m.Section == TMoveSection::Roughing && std::fabs(m.To.X - x) < 1e-9 &&
                   std::fabs(m.To.Z - z) < 1e-9;
        });
    };
    // Passes every 2 on the radius from 48 down to 22 (the shifted profile starts at 20.2).
    EXPECT_TRUE(endsAt(24, -29.9 - (24 - 20.2) / 10 * 30));  // on the taper
    EXPECT_TRUE(endsAt(46, -79.9 - (46 - 30.2) / 20 * 10));  // on the chamfer
    EXPECT_TRUE(endsAt(22, -29.9 - (22 - 20.2) / 10 * 30));  // the last pass
    EXPECT_FALSE(endsAt(20, -29.9));
    EXPECT_EQ(path.Figures.RoughingPasses, 14 + 1);
    // G70 runs the profile as written, at its own feed.
    std::vector<const TMove*> finish;
    for (const TMove& m : path.Moves)
        if (m.Section == TMoveSection::Finishing && m.Kind == TMoveKind::Feed)
            finish.push_back(&m);
    ASSERT_EQ(finish.size(), 4u);
    EXPECT_EQ(finish[1]->To, (TPoint{30.0, -60.0}));
    EXPECT_EQ(finish[1]->Feed, 0.15);
}

TEST(RoughingCycle, HandEditedAllowanceThatCutsTheFinishedSurfaceIsFlagged)
{
    // A U of the wrong sign leaves less than nothing: the last pass cuts 0.05 below the finished diameter.
    const TToolpath path = Checked(FanucCycle("U-0.1 W0.05"), Example(), U'.', TController::Fanuc, TLineEnds::AsGiven);
    EXPECT_TRUE(path.Unsafe());
    const bool flagged = std::any_of(path.Moves.begin(), path.Moves.end(), [](const TMove& m) {
        return m.Cycle && (m.Findings & static_cast<std::uint8_t>(TFindingKind::FeedBeyondFinishedSurface));
    });
    EXPECT_TRUE(flagged);
}

// The LinuxCNC form, towards the tailstock, its G70 without a start point: the interpreter starts the finishing
// cycle where the roughing ended and goes to the profile's start X first, at rapid, through the allowance.
TEST(RoughingCycle, LinuxCncFinishingFromWhereTheRoughingEndedRapidsThroughTheAllowance)
{
    const std::string program = "S800 M3\n"
                                "G90 G18 G21 G8 G95\n"
                                "F0.1\n"
                                "G0 X26 Z-31\n"
                                "O100 SUB\n"
                                "G0 X24 Z-31\n"
                                "G1 X24 Z0\n"
                                "G1 X26 Z0\n"
                                "O100 ENDSUB\n"
                                "G71 Q100 D0.2 I0.5 R0.5\n"
                                "G70 Q100\n"
                                "G0 X26 Z-31\n"
                                "M5 M30\n";
    TGCodeInputs in = Example();
    in.MeasurementMode = 1;
    in.StartpointX = "25";
    in.EndpointX = "24";
    in.StartpointZ = "-30";
    in.EndpointZ = "0";
    const TToolpath path = Checked(program, in, U'.', TController::LinuxCnc, TLineEnds::AsGiven);
    const auto rapid = std::find_if(path.Moves.begin(), path.Moves.end(), [](const TMove& m) {
        return m.Kind == TMoveKind::Rapid &&
               (m.Findings & static_cast<std::uint8_t>(TFindingKind::RapidThroughMaterial));
    });
    ASSERT_NE(rapid, path.Moves.end());
    EXPECT_EQ(rapid->Line, 10);
    EXPECT_EQ(rapid->To.X, 24.0);
    // Given the approach point as its start, it goes there first and is sound.
    std::string fixed = program;
    fixed.replace(fixed.find("G70 Q100\n"), 9, "G70 Q100 X26 Z-31\n");
    EXPECT_FALSE(Checked(fixed, in, U'.', TController::LinuxCnc, TLineEnds::AsGiven).Unsafe());
}

TEST(RoughingCycle, WhatCannotBeExpandedIsNotCheckedWithItsLine)
{
    struct Case {
        TController Controller;
        std::string Program;
        std::int32_t Line;
        std::string Says;
    };
    const std::string lc = "G90 G18 G21 G7 G95 S800 M3 F0.1\nG0 X51 Z1\n";
    const std::string fanuc = "G18 G21 G99 S800 M3\nG00 X51. Z1.\nG71 U0.25 R0.5\n";
    const Case cases[] = {
        {TController::LinuxCnc, lc + "G71 Q100 D0.1 I0.5 R0.5\nM30\n", 2, "O100 is not defined"},
        {TController::LinuxCnc,
         lc + "O100 SUB\nG0 X48 Z1\nG1 Z-20\nG2 X50 Z-22 R2\nG1 X51\nO100 ENDSUB\nG71 Q100 D0.1 I0.5\nM30\n", 8,
         "an arc in the profile"},
        {TController::LinuxCnc, lc + "O100 SUB\nG0 X48 Z1\nG1 Z-20\nG1 Z-10\nO100 ENDSUB\nG71 Q100 I0.5\nM30\n", 7,
         "not monotonic"},
        {TController::LinuxCnc, lc + "O100 SUB\nG0 X48 Z1\nG1 Z[-20]\nO100 ENDSUB\nG71 Q100 I0.5\nM30\n", 6,
         "expression"},
        {TController::Fanuc, fanuc + "G71 P10 Q30 U0.1 W0.1 F0.2\nN10 G00 X48. Z0.\nN20 G01 Z-20.\nN30 X51.\nM30\n", 3,
         "type II"},
        {TController::Fanuc,
         fanuc + "G71 P10 Q30 U0.1 W0.1 F0.2\nN10 G00 X48.\nN20 G01 Z-20.\nN25 X45.\nN30 X51.\nM30\n", 3,
         "not monotonic"},
        {TController::Fanuc,
         fanuc + "G71 P10 Q30 U0.1 W0.1 F0.2\nN10 G00 X48.\nN20 G02 X50. Z-20. R2.\nN30 X51.\nM30\n", 3,
         "other than G0 or G1"},
        {TController::LinuxCnc, lc + "O100 SUB\nG0 X48 Z1\nG1 Z-20\nO100 ENDSUB\nG71 Q100 I0\nM30\n", 6,
         "depth of cut I that is not above 0"},
        {TController::LinuxCnc, lc + "O100 SUB\nG0 X48 Z1\nG1 Z-20\nO100 ENDSUB\nG71 Q100 I0.00001\nM30\n", 6,
         "more than 100000 passes"},
        {TController::LinuxCnc,
         lc + "O100 SUB\nG0 X48 Z1\nG1 Z-" + std::string(120, '9') + "\nO100 ENDSUB\nG71 Q100 I0.5\nM30\n", 6,
         "too large"},
        {TController::Fanuc,
         "G18 G21 G99 S800 M3\nG00 X51. Z1.\nG71 P10 Q30 U0.1 W0.1 F0.2\nN10 G00 X48.\nN20 G01 Z-20.\nN30 X51.\nM30\n",
         2, "no first G71 block"},
        {TController::Fanuc, fanuc + "G71 P10 Q30 U0.1 W0.1 F0.2\nN10 G00 X48.\nN20 G01 Z-20.\nM30\n", 3,
         "N30 the program does not hold"},
        {TController::Fanuc, fanuc + "G70 P10 Q30\nM30\n", 3, "no G71 before it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Program);
        const TToolpath path = Followed(c.Program, U'.', c.Controller);
        const std::vector<TFinding> found = FindingsOf(path, TFindingSource::Reader);
        const auto it = std::find_if(found.begin(), found.end(), [&](const TFinding& f) {
            return f.Severity == TSeverity::Unsafe && f.Text.find(c.Says) != std::string::npos;
        });
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->Line, c.Line);
        EXPECT_TRUE(path.Unsafe());
    }
}

TProgramDialect CycleDialect(TController controller)
{
    TProgramDialect d = ProfileOf(controller).Dialect;
    d.RoughingCycle = true;
    return d;
}

std::vector<std::string> Generated(const TGCodeInputs& in, const TProgramDialect& dialect)
{
    TStringListSink sink;
    GenerateGCode(in, sink, U'.', dialect);
    return sink.Lines;
}

// The lines from the approach on.
std::vector<std::string> FromApproach(const std::vector<std::string>& lines)
{
    const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("(Rapid Move to start") != std::string::npos;
    });
    return {at, lines.end()};
}

TEST(RoughingCycle, GeneratorWritesTheWorkedExampleAsEachControllersCycle)
{
    TGCodeInputs in = Example();
    in.NumberLines = false;
    const std::vector<std::string> linuxcnc = Generated(in, CycleDialect(TController::LinuxCnc));
    EXPECT_NE(std::find(linuxcnc.begin(), linuxcnc.end(), "G90 G18 G21 G7 G95 "), linuxcnc.end());
    EXPECT_EQ(FromApproach(linuxcnc), (std::vector<std::string>{
                                          "(Rapid Move to start point + X Clearance + Z Clearance)",
                                          "G00 X51.0000 Z1.0000",
                                          "F0.15",
                                          "(Roughing Cycle)",
                                          "O100 SUB",
                                          "G00 X48.0000 Z1.0000",
                                          "G01 X48.0000 Z-30.0000",
                                          "G01 X51.0000 Z-30.0000",
                                          "O100 ENDSUB",
                                          "G71 Q100 X51.0000 Z1.0000 D0.0250 I0.2500 R0.5000",
                                          "(Finishing Cut)",
                                          "G70 Q100 X51.0000 Z1.0000",
                                          "G00 X51.0000 Z1.0000",
                                      }));
    // A Fanuc-style lathe's profile blocks are numbered for P and Q: the program's own numbers when it numbers.
    const std::vector<std::string> fanuc = Generated(in, CycleDialect(TController::Fanuc));
    EXPECT_EQ(FromApproach(fanuc), (std::vector<std::string>{
                                       "(Rapid Move to start point + X Clearance + Z Clearance)",
                                       "G00 X51.000 Z1.000",
                                       "F0.15",
                                       "(Roughing Cycle)",
                                       "G71 U0.250 R0.500",
                                       "G71 P100 Q120 U0.050 W0.050",
                                       "N100 G00 X48.000",
                                       "G01 Z-30.000",
                                       "N120 G01 X51.000 Z-30.000",
                                       "(Finishing Cut)",
                                       "G70 P100 Q120",
                                       "G00 X51.000 Z1.000",
                                       "%",
                                   }));
    in.NumberLines = true;
    in.LineNumberIncrement = "5";
    const std::vector<std::string> numbered = FromApproach(Generated(in, CycleDialect(TController::Fanuc)));
    ASSERT_GE(numbered.size(), 11u);
    EXPECT_EQ(numbered[5], "N60 G71 P65 Q75 U0.050 W0.050");
    EXPECT_EQ(numbered[6], "N65 G00 X48.000");
    EXPECT_EQ(numbered[8], "N75 G01 X51.000 Z-30.000");
    EXPECT_EQ(numbered[10], "N85 G70 P65 Q75");
    // The numbered lines are counted as written, for the block-number range.
    for (TController c : {TController::LinuxCnc, TController::Fanuc}) {
        const std::vector<std::string> lines = Generated(in, CycleDialect(c));
        const auto written =
            std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] == 'N'; });
        EXPECT_EQ(CountNumberedLines(in, TMachineSetup{}, U'.', CycleDialect(c)).Count, written);
    }
    // The set-up's finishing feed comes before G70, which runs the profile at it.
    TMachineSetup setup;
    setup.FinishFeedrate = "0.08";
    for (TController c : {TController::LinuxCnc, TController::Fanuc}) {
        TStringListSink sink;
        GenerateGCode(Example(), setup, sink, U'.', CycleDialect(c));
        const TToolpath path = Checked(SavedText(sink.Lines), Example(), U'.', c);
        int finishing = 0;
        for (const TMove& m : path.Moves)
            if (m.Cycle && m.Section == TMoveSection::Finishing && m.Kind == TMoveKind::Feed) {
                EXPECT_EQ(m.Feed, 0.08);
                ++finishing;
            }
        EXPECT_EQ(finishing, 2);
    }
    // Grbl has no cycle: asked for one, its program is refused.
    TProgramDialect grbl = ProfileOf(TController::Grbl).Dialect;
    grbl.RoughingCycle = true;
    in.MeasurementMode = 1;
    EXPECT_THROW(Generated(in, grbl), EProgramRefused);
}

// The generated cycle programs of a seeded spread of Fanuc-style jobs: each is expanded and found sound against
// its stock, its roughing leaves the finished profile plus the allowances, and its finishing cycle cuts the same
// finishing moves as the program written as moves.
TEST(RoughingCycle, GeneratedFanucCyclesLeaveTheAllowanceAndFinishAsTheMovesDo)
{
    SeededJobs jobs(77);
    int tried = 0;
    while (tried < 40) {
        TGCodeInputs in = jobs.Next();
        if (in.MeasurementMode != 0)
            continue;
        ++tried;
        SCOPED_TRACE(::testing::PrintToString(in));
        const std::string cycle = SavedText(Generated(in, CycleDialect(TController::Fanuc)));
        const std::string moves = SavedText(Generated(in, ProfileOf(TController::Fanuc).Dialect));
        const TToolpath a = Checked(cycle, in, U'.', TController::Fanuc);
        const TToolpath b = Checked(moves, in, U'.', TController::Fanuc);
        EXPECT_FALSE(a.Unsafe()) << DescribeFinding(a.Findings.Items().front()) << "\n" << cycle;
        ASSERT_TRUE(a.Stock);
        const TStock& st = *a.Stock;
        const double unit = in.Units == 0 ? 0.0005 : 0.00005;
        const double allowanceR = std::fabs(std::strtod(in.FinishDOC.c_str(), nullptr)) / 2;
        double nearestR = 1e9, nearestZ = 1e9;
        for (const TMove& m : a.Moves)
            if (m.Cycle && m.Section == TMoveSection::Roughing && m.Kind == TMoveKind::Feed) {
                nearestR = std::min(nearestR, std::fabs(std::fabs(m.To.X) - st.EndR));
                nearestZ = std::min(nearestZ, std::fabs(m.To.Z - st.EndZ));
            }
        EXPECT_NEAR(nearestR, allowanceR, unit);
        EXPECT_NEAR(nearestZ, 2 * allowanceR, 2 * unit);
        std::vector<TPoint> finishA, finishB;
        for (const TMove& m : a.Moves)
            if (m.Section == TMoveSection::Finishing && m.Kind == TMoveKind::Feed)
                finishA.push_back(m.To);
        for (const TMove& m : b.Moves)
            if (m.Section == TMoveSection::Finishing && m.Kind == TMoveKind::Feed)
                finishB.push_back(m.To);
        EXPECT_EQ(finishA, finishB);
    }
}

// The controller's own rules for the cycle blocks: LinuxCNC runs them only in the XZ plane; a Fanuc-style lathe
// takes G71 with its depth and retract alone, every other cycle block with both P and Q.
TEST(RoughingCycle, ControllerRefusesCycleBlocksWithoutTheirWords)
{
    struct Case {
        TController Controller;
        std::string Program;
        std::int32_t RefusedLine;  // -1: none refused
    };
    const std::string sub = "O100 SUB\nG0 X48 Z1\nG1 Z-20\nG1 X51\nO100 ENDSUB\n";
    const Case cases[] = {
        {TController::LinuxCnc, "G90 G21 G7 G95 S800 M3 F0.1\nG0 X51 Z1\n" + sub + "G71 Q100 I0.5\nM30\n", 7},
        {TController::LinuxCnc, "G90 G18 G21 G7 G95 S800 M3 F0.1\nG0 X51 Z1\n" + sub + "G71 Q100 I0.5\nM30\n", -1},
        {TController::Fanuc, "G21 G99 S800 M3\nG00 X51. Z1.\nG71 U0.5 R0.5\nG71 P10 U0.1 F0.2\nM30\n", 3},
        {TController::Fanuc, "G21 G99 S800 M3\nG00 X51. Z1.\nG70 Q10\nM30\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Program);
        EXPECT_EQ(ControllerCheck(c.Program, TLineEnds::AsGiven, c.Controller).FirstRefusedLine, c.RefusedLine);
    }
}

}  // namespace
}  // namespace cylgen
