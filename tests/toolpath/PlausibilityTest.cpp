// The plausibility check of feeds, roughing passes and constant surface speed, and the cutting time in feed per
// revolution that its warnings and the figures give.
#include "toolpath/Plausibility.h"
#include "toolpath/Toolpath.h"

#include "tests/common/Checked.h"
#include "tests/common/ListSink.h"
#include "tests/common/WorkedExample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

namespace cylgen {
namespace {

using Found = std::tuple<TSeverity, std::int32_t, std::string>;

std::vector<Found> Findings(const TToolpath& path)
{
    std::vector<Found> found;
    for (const TFinding& f : test::FindingsOf(path, TFindingSource::Plausibility))
        found.emplace_back(f.Severity, f.Line, f.Text);
    return found;
}

std::vector<Found> Findings(std::string_view program, DecimalSeparator sep = U'.')
{
    return Findings(test::Followed(program, sep));
}

// The worked example's program for these inputs, as one text.
std::string Program(const TGCodeInputs& in)
{
    test::TStringListSink sink;
    GenerateGCode(in, sink, U'.');
    std::string text;
    for (const std::string& line : sink.Lines)
        text += line + "\n";
    return text;
}

constexpr auto Flagged = TSeverity::Unsafe;
constexpr auto Warning = TSeverity::Warning;

// One feed move of 10 (mm or in) at the feed under test, the spindle at 1000 revolutions a minute: the cutting
// time is 10 / F minutes per minute, 10 / (1000 F) per revolution.
TEST(Plausibility, FeedsAreJudgedByTheTableOfTheirUnitsAndMode)
{
    struct Case {
        const char* Units;  // G20 or G21
        const char* Mode;   // G94 or G95
        const char* Feed;
        std::vector<Found> Expected;
    };
    const std::string perMinute = ": is it meant per revolution (G95)?";
    const std::string perRev = ": is it meant per minute (G94)?";
    const Case cases[] = {
        // Per revolution, millimetres: flagged from 2, a warning above 1 and below 0.01.
        {"G21",
         "G95",
         "150",
         {{Flagged, 2,
           "F150 per revolution moves the tool 150 mm on each turn of the spindle: "
           "is the feed mode right?"}}},
        {"G21",
         "G95",
         "2",
         {{Flagged, 2,
           "F2 per revolution moves the tool 2 mm on each turn of the spindle: is "
           "the feed mode right?"}}},
        {"G21",
         "G95",
         "1.99",
         {{Warning, 2,
           "F1.99 per revolution (more than 1 mm a turn) gives 0.005 min of "
           "cutting" +
               perRev}}},
        {"G21", "G95", "1", {}},
        {"G21", "G95", "0.2", {}},
        {"G21", "G95", "0.01", {}},
        {"G21",
         "G95",
         "0.005",
         {{Warning, 2,
           "F0.005 per revolution (less than 0.01 mm a turn) gives 2.00 min of "
           "cutting" +
               perRev}}},
        // Per minute, millimetres: a warning below 5 and above 10 000, never flagged.
        {"G21",
         "G94",
         "0.1",
         {{Warning, 2, "F0.1 per minute (less than 5 mm a minute) gives 100.00 min of cutting" + perMinute}}},
        {"G21", "G94", "5", {}},
        {"G21", "G94", "10000", {}},
        {"G21",
         "G94",
         "20000",
         {{Warning, 2,
           "F20000 per minute (more than 10000 mm a minute) gives 0.0005 min of "
           "cutting" +
               perMinute}}},
        // Inches: 0.08 flagged, 0.04 and 0.0004 a turn, 0.2 and 400 a minute.
        {"G20",
         "G95",
         "0.08",
         {{Flagged, 2,
           "F0.08 per revolution moves the tool 0.08 in on each turn of the "
           "spindle: is the feed mode right?"}}},
        {"G20",
         "G95",
         "0.05",
         {{Warning, 2,
           "F0.05 per revolution (more than 0.04 in a turn) gives 0.20 min of "
           "cutting" +
               perRev}}},
        {"G20", "G95", "0.006", {}},
        {"G20",
         "G95",
         "0.0003",
         {{Warning, 2,
           "F0.0003 per revolution (less than 0.0004 in a turn) gives 33.3333 "
           "min of cutting" +
               perRev}}},
        {"G20",
         "G94",
         "0.1",
         {{Warning, 2,
           "F0.1 per minute (less than 0.2 in a minute) gives 100.00 min of "
           "cutting" +
               perMinute}}},
        {"G20", "G94", "4", {}},
        {"G20",
         "G94",
         "500",
         {{Warning, 2,
           "F500 per minute (more than 400 in a minute) gives 0.02 min of "
           "cutting" +
               perMinute}}},
    };
    for (const Case& c : cases) {
        const std::string program =
            std::string(c.Units) + " G8 " + c.Mode + " G97 S1000 M3\nG0 X10 Z1\nG1 F" + c.Feed + " Z-9\nM30\n";
        EXPECT_EQ(Findings(program), c.Expected) << program;
    }
}

TEST(Plausibility, EachFeedIsJudgedOnceWithTheTimeOfAllItsMoves)
{
    // F0.1 a minute in two runs (10 + 10 at F0.1: 200 min) with F100 between them; then the same number in
    // feed per revolution, judged on its own. The decimal comma of the window writes the numbers.
    const char* program = "G21 G8 G94 S1000 M3\nG0 X10 Z1\nG1 F0.1 Z-9\nF100 X20\nF0.1 Z-19\nG95 X30\nM30\n";
    EXPECT_EQ(Findings(program, U','),
              (std::vector<Found>{
                  {Warning, 2,
                   "F0,1 per minute (less than 5 mm a minute) gives 200,00 min of cutting: is it meant "
                   "per revolution (G95)?"},
              }));
    // No spindle speed: the time per revolution is not known, and the warning says so.
    EXPECT_EQ(Findings("G21 G8 G95\nG0 X10 Z1\nG1 F1.5 Z-9\n"),
              (std::vector<Found>{{Warning, 2,
                                   "F1.5 per revolution (more than 1 mm a turn) gives a cutting time not "
                                   "known (no spindle speed): is it meant per minute (G94)?"}}));
    // A hand-edited program is judged in the units in force where its feed moves run.
    // From Z-9 mm = -0.3543 in to Z-1 in: 0.6457 in at 0.05 in a turn and 1000 turns, 0.0129 min.
    EXPECT_EQ(Findings("G21 G8 G95 S1000 M3\nG0 X10 Z1\nG1 F0.2 Z-9\nG20\nF0.05 Z-1\n"),
              (std::vector<Found>{{Warning, 4,
                                   "F0.05 per revolution (more than 0.04 in a turn) gives 0.0129 min of "
                                   "cutting: is it meant per minute (G94)?"}}));
}

// Roughing passes: a warning beyond 1000, with the number and the cutting time.
TEST(Plausibility, MoreThanAThousandRoughingPassesAreWarnedAbout)
{
    const auto passes = [](int n) {
        std::string program = "G21 G8 G94\nG0 X10 Z1\nF100\n";
        for (int k = 1; k <= n; ++k)
            program += "(Roughing Loop " + std::to_string(k) + " )\nG1 Z-9\nG0 Z1\n";
        return program + "M30\n";
    };
    EXPECT_TRUE(Findings(passes(1000)).empty());
    EXPECT_EQ(Findings(passes(1001)),
              (std::vector<Found>{{Warning, 4,
                                   "1001 roughing passes, cutting time 100.10 min: is the roughing depth "
                                   "of cut right?"}}));

    // The worked example with a roughing depth of 0.0001: 1.95 of diameter to take off above the allowance,
    // 0.0001 of it a pass, and the last pass onto the allowance.
    TGCodeInputs in = test::WorkedExample();
    in.RoughingDOC = "0.0001";
    const TToolpath path = test::Checked(Program(in), in);
    EXPECT_EQ(path.Figures.RoughingPasses, 19501);
    const std::vector<Found> found = Findings(path);
    ASSERT_EQ(found.size(), 2u);  // the feed of 1 mm a minute, and the passes
    EXPECT_EQ(std::get<0>(found[1]), Warning);
    EXPECT_EQ(std::get<2>(found[1]), "19501 roughing passes, cutting time 603588.45 min: is the roughing depth "
                                     "of cut right?");
}

TEST(Plausibility, ConstantSurfaceSpeedWithoutALimitIsWarnedAbout)
{
    const std::string warning = "constant surface speed (G96) without a spindle speed limit: on a small diameter "
                                "the spindle runs up to its maximum; add the limit in revolutions a minute, e.g. "
                                "G96 D2500 S180";
    const std::pair<const char*, std::vector<Found>> cases[] = {
        {"G96 S180 M3\n", {{Warning, 1, warning}}},
        {"G96 D2500 S180 M3\n", {}},
        {"G97 S1000 M3\n", {}},
        // The limit is the G96 block's own: a later G96 without D runs without one.
        {"G96 D2500 S180 M3\nG97 S800\nG96 S200\n", {{Warning, 3, warning}}},
        // D without G96 is a tool's, not a limit.
        {"D2500\nG96 S180 M3\n", {{Warning, 2, warning}}},
    };
    for (const auto& [header, expected] : cases) {
        const std::string program = std::string("G21 G8 G95\n") + header + "G0 X10 Z1\nG1 F0.2 Z-9\nM30\n";
        EXPECT_EQ(Findings(program), expected) << program;
    }
}

// The worked example (X50 -> 48 as diameters, Z0 -> -30, clearances 1, roughing 0.5, allowance 0.05) at 0.2 mm a
// turn. Its feed moves, as radii:
//   5 roughing passes at diameters 50, 49.5, 49, 48.5 and 48.05, each from Z1 to Z-29.95: 30.95 long;
//   the finishing cut at diameter 48 from Z1 to Z-30 (31 long), then out from diameter 48 to 51 (1.5 long).
TEST(CuttingTime, FeedPerRevolutionRunsAtTheSpindleSpeedInForce)
{
    TGCodeInputs in = test::WorkedExample();
    in.FeedRateMode = 1;
    in.Feedrate = "0.2";
    in.Footer = {"M30"};

    // G97 S1000: 1000 turns a minute at 0.2 mm a turn, 200 mm a minute over 5 x 30.95 + 31 + 1.5 = 187.25 mm:
    // 187.25 / 200 = 0.93625 min.
    in.Header = {"G97 S1000 M3"};
    TToolpath path = test::Checked(Program(in), in);
    ASSERT_TRUE(path.Figures.CuttingMinutes);
    EXPECT_NEAR(*path.Figures.CuttingMinutes, 0.93625, 1e-9);
    EXPECT_EQ(FigureLines(path)[3], "Cutting time: 0.9362 min");
    EXPECT_TRUE(Findings(path).empty());

    // G96 S150 (m/min) with D980: n = 150000 / (pi d) turns a minute, at most 980, which it reaches below
    // d = 150000 / (980 pi) = 48.7209 mm (radius rc = 24.3605).
    //   diameters 50, 49.5, 49: a turn takes pi d / 150000 min, 30.95 x pi x (50 + 49.5 + 49) / 150000 / 0.2
    //     = 30.95 pi 148.5 / 30000 = 0.481300 min;
    //   diameters 48.5, 48.05 and the finishing cut at 48: 980 turns, 196 mm a minute:
    //     (2 x 30.95 + 31) / 196 = 0.473980 min;
    //   out from radius 24 to 25.5: at 980 turns up to rc, then 2 pi r / 150000 min a turn:
    //     ((rc - 24) / 980 + pi (25.5^2 - rc^2) / 150000) / 0.2 = 0.007789 min;
    //   together 0.963068 min.
    in.Header = {"G96 D980 S150 M3"};
    path = test::Checked(Program(in), in);
    ASSERT_TRUE(path.Figures.CuttingMinutes);
    const double pi = std::numbers::pi;
    const double rc = 150000 / (2 * pi * 980);
    const double byHand = 30.95 * pi * 148.5 / 30000 + (2 * 30.95 + 31) / 196.0 +
                          ((rc - 24) / 980 + pi * (25.5 * 25.5 - rc * rc) / 150000) / 0.2;
    EXPECT_NEAR(byHand, 0.963068, 1e-6);
    EXPECT_NEAR(*path.Figures.CuttingMinutes, byHand, 1e-9);
    EXPECT_EQ(FigureLines(path)[3], "Cutting time: 0.9631 min");
    EXPECT_TRUE(Findings(path).empty());
}

TEST(CuttingTime, UnknownOnlyWithoutASpindleSpeedOrAPositiveFeed)
{
    const std::pair<const char*, const char*> cases[] = {
        // In inches the surface speed is in feet a minute: S100 at diameter 2 in turns 1200 / (2 pi) a minute;
        // 1 in at 0.01 a turn takes 2 pi / 12 = 0.5236 min.
        {"G20 G8 G95 G96 D5000 S100 M3\nG0 X1 Z0\nG1 F0.01 Z-1\n", "Cutting time: 0.5236 min"},
        // The spindle speed counts while the spindle turns; M3 after the S, in a block of its own, as well.
        {"G21 G8 G95 S500\nM3\nG0 X10 Z0\nG1 F0.2 Z-10\n", "Cutting time: 0.10 min"},
        {"G21 G8 G95 S500 M3\nM5\nG0 X10 Z0\nG1 F0.2 Z-10\n", "Cutting time: not known (no spindle speed)"},
        {"G21 G8 G95 M3\nG0 X10 Z0\nG1 F0.2 Z-10\n", "Cutting time: not known (no spindle speed)"},
        {"G21 G8 G94\nG0 X10 Z0\nG1 Z-10\n", "Cutting time: not known (no positive feed)"},
        // Feed per minute needs no spindle.
        {"G21 G8 G94\nG0 X10 Z0\nG1 F50 Z-10\n", "Cutting time: 0.20 min"},
    };
    for (const auto& [program, expected] : cases)
        EXPECT_EQ(FigureLines(test::Followed(program))[3], expected) << program;
}

// The findings list beside the drawing: a flagged feed is unsafe (red), the rest are warnings, each in the order
// of the lines.
TEST(Plausibility, FindingRowsHoldThem)
{
    TGCodeInputs in = test::WorkedExample();
    in.FeedRateMode = 1;
    in.Feedrate = "150";
    in.Header = {"G96 S180 M3"};
    in.Footer = {"M30"};
    const TToolpath path = test::Checked(Program(in), in);
    std::vector<std::tuple<TListRowKind, std::int32_t, std::string>> rows;
    for (const TListRow& row : FindingRows(path, 10))
        rows.emplace_back(row.Kind, row.Line, row.Text);
    const decltype(rows) expected = {
        {TListRowKind::Warning, 5,
         "line 6 (N60): warning: constant surface speed (G96) without a spindle speed limit: on a small diameter the "
         "spindle runs up to its maximum; add the limit in revolutions a minute, e.g. G96 D2500 S180"},
        {TListRowKind::Unsafe, 10,
         "line 11 (N110): F150 per revolution moves the tool 150 mm on each turn of the spindle: is the feed mode "
         "right?"},
    };
    EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace cylgen
