// The safety check: programs built to trip each rule, and the generator's own programs, which must trip none.
#include "toolpath/Toolpath.h"

#include "generator/GCode.h"
#include "generator/TextLines.h"
#include "tests/common/Printers.h"
#include "tests/common/WorkedExample.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace cylgen {
namespace {

// The worked example's clearances, feed and depths of cut on another stock, its lines left unnumbered.
TGCodeInputs Inputs(const char* startX, const char* startZ, const char* endX, const char* endZ)
{
    TGCodeInputs in = test::WorkedExample();
    in.NumberLines = false;
    in.StartpointX = startX;
    in.StartpointZ = startZ;
    in.EndpointX = endX;
    in.EndpointZ = endZ;
    return in;
}

// The four stocks, diameters in millimetres: turning 50 -> 48 and boring 20 -> 22, 30 long, towards the
// chuck (start Z 0, end Z -30) or towards the tailstock (start Z -30, end Z 0).
const TGCodeInputs kTurnChuck = Inputs("50", "0", "48", "-30");
const TGCodeInputs kTurnTail = Inputs("50", "-30", "48", "0");
const TGCodeInputs kBoreChuck = Inputs("20", "0", "22", "-30");
const TGCodeInputs kBoreTail = Inputs("20", "-30", "22", "0");

// (kind, line counted from 1) of every finding.
using Found = std::vector<std::pair<TFindingKind, int>>;

Found Findings(const TToolpath& p)
{
    Found out;
    for (const auto& f : p.Findings)
        out.emplace_back(f.Kind, f.Line + 1);
    return out;
}

constexpr auto Rapid = TFindingKind::RapidThroughMaterial;
constexpr auto Beyond = TFindingKind::FeedBeyondFinishedSurface;
constexpr auto Past = TFindingKind::FeedPastEndZ;

struct TripCase {
    const char* Name;
    const TGCodeInputs* Stock;
    std::string Program;  // after the set-up line "G90 G21 G7 G94", which is line 1
    Found Expected;
};

void PrintTo(const TripCase& c, std::ostream* os)
{
    *os << c.Name << ": " << ::testing::PrintToString(c.Program);
}

class TripTable : public ::testing::TestWithParam<TripCase> {};

TEST_P(TripTable, Findings)
{
    const TripCase& c = GetParam();
    const TToolpath p = BuildToolpath("G90 G21 G7 G94\n" + c.Program, *c.Stock, U'.');
    EXPECT_EQ(Findings(p), c.Expected);
    EXPECT_TRUE(p.CheckComplete);
    for (const auto& f : p.Findings)
        EXPECT_TRUE(p.Moves[static_cast<std::size_t>(f.Move)].Findings & static_cast<std::uint8_t>(f.Kind));
}

const TripCase kTripCases[] = {
    // Rule 1: rapid moves through material that is still there.
    {"RapidIntoTheStock", &kTurnChuck, "G0 X51 Z1\nG0 X40 Z-10\n", {{Rapid, 3}}},
    {"FirstMoveStandsInTheStock", &kTurnChuck, "G0 X40 Z-10\n", {{Rapid, 2}}},
    {"RapidIntoTheShoulder", &kTurnChuck, "G0 X60 Z-40\nG0 X40 Z-40\n", {{Rapid, 3}}},
    // Down the end face, where the part zone meets the shoulder: material on both sides of the joint.
    {"RapidDownTheEndFace", &kTurnChuck, "G0 X60 Z-30\nG0 X40 Z-30\n", {{Rapid, 3}}},
    {"BoringRapidUpTheEndFace", &kBoreChuck, "G0 X19 Z-30\nG0 X30 Z-30\n", {{Rapid, 3}}},
    {"RapidAcrossTheAxis", &kTurnChuck, "G0 X-60 Z-10\nG0 X60\n", {{Rapid, 3}}},
    {"RapidOverUncutStock", &kTurnChuck, "G0 X49.6 Z1\nG0 X49.6 Z-29\n", {{Rapid, 3}}},
    // The same rapid after a feed has cut the material below it away is sound: material goes in order.
    {"RapidOverStockCutAway", &kTurnChuck, "G0 X49 Z1\nG1 F1 Z-29.95\nG0 X49.6 Z-29\nG0 X49.6 Z1\n", {}},
    {"RapidBackIntoTheUncutRing", &kTurnChuck, "G0 X49 Z1\nG1 F1 Z-29.95\nG0 Z-29.99\n", {{Rapid, 4}}},
    {"RapidAlongTheFace", &kTurnChuck, "G0 X60 Z0\nG0 X20 Z0\n", {}},
    {"TailstockShoulder", &kTurnTail, "G0 X60 Z5\nG0 X40 Z5\n", {{Rapid, 3}}},
    {"BoringRapidIntoTheWall", &kBoreChuck, "G0 X19 Z1\nG0 X24 Z-10\n", {{Rapid, 3}}},
    {"BoringShoulder", &kBoreChuck, "G0 X19 Z-40\nG0 X30\n", {{Rapid, 3}}},
    // Rule 2: feed moves beyond the finished surface.
    {"FeedBelowTheFinishedDiameter", &kTurnChuck, "G0 X47 Z1\nG1 F1 Z-10\n", {{Beyond, 3}}},
    {"DiagonalFeedThroughTheFinishedSurface", &kTurnChuck, "G0 X50 Z1\nG1 F1 X46 Z-10\n", {{Beyond, 3}}},
    {"BoringFeedBeyondTheFinishedBore", &kBoreChuck, "G0 X22.4 Z1\nG1 F1 Z-10\n", {{Beyond, 3}}},
    // Rule 3: feed moves past the end Z.
    {"FeedPastTheEnd", &kTurnChuck, "G0 X49 Z1\nG1 F1 Z-30.5\n", {{Past, 3}}},
    {"TailstockFeedPastTheEnd", &kTurnTail, "G0 X49 Z-31\nG1 F1 Z0.05\n", {{Past, 3}}},
    {"BoringTailstockFeedPastTheEnd", &kBoreTail, "G0 X21 Z-31\nG1 F1 Z0.5\n", {{Past, 3}}},
    {"BothFeedRulesAtOnce", &kTurnChuck, "G0 X47.999 Z1\nG1 F1 Z-30.001\n", {{Beyond, 3}, {Past, 3}}},
    // Within the tolerance that absorbs the four-decimal rounding, and exactly on the surfaces: sound.
    {"WithinTheTolerance", &kTurnChuck, "G0 X47.9999 Z1\nG1 F1 Z-30.00005\n", {}},
    {"FinishingCutOnTheSurfaces", &kTurnChuck, "G0 X48 Z1\nG1 F1 Z-30\nG1 X51 Z-30\nG0 X51 Z1\n", {}},
    {"TailstockFinishingCut", &kTurnTail, "G0 X48 Z-31\nG1 F1 Z0\nG1 X51\nG0 Z-31\n", {}},
    {"BoringPassAndRetract", &kBoreChuck, "G0 X19 Z1\nG0 X21 Z1\nG1 F1 Z-29.95\nG0 X20 Z-28.95\nG0 Z1\n", {}},
};

INSTANTIATE_TEST_SUITE_P(Programs, TripTable, ::testing::ValuesIn(kTripCases),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(SafetyCheck, StockIsReadAsTheGeneratorReadsIt)
{
    TGCodeInputs in = Inputs("50,5", "0", "abc", "-30");
    // With "." as the separator the generator reads "50,5" as 505 and "abc" as its fallback 0.
    TStock s = StockFromInputs(in, U'.');
    EXPECT_DOUBLE_EQ(s.StartR, 252.5);
    EXPECT_DOUBLE_EQ(s.EndR, 0);
    EXPECT_FALSE(s.Boring);
    s = StockFromInputs(in, U',');
    EXPECT_DOUBLE_EQ(s.StartR, 25.25);
    in.MeasurementMode = 1;
    in.Units = -1;
    s = StockFromInputs(in, U',');
    EXPECT_DOUBLE_EQ(s.StartR, 50.5);
    EXPECT_TRUE(s.Inches);
}

TEST(SafetyCheck, StockInOtherUnitsIsConverted)
{
    // Stock of 2 in diameter given in millimetres; the program states inches.
    TGCodeInputs in = Inputs("50.8", "0", "45.72", "-25.4");
    const std::string head = "G90 G20 G7 G94\nG0 X2.1 Z0.1\n";
    EXPECT_EQ(Findings(BuildToolpath(head + "G0 X2.1 Z-0.5\n", in, U'.')), Found{});
    EXPECT_EQ(Findings(BuildToolpath(head + "G0 X1.9 Z-0.5\n", in, U'.')), (Found{{Rapid, 3}}));
    const TToolpath p = BuildToolpath(head, in, U'.');
    EXPECT_TRUE(p.Inches);
    EXPECT_DOUBLE_EQ(p.Stock->StartR, 1.0);
}

TEST(SafetyCheck, ProgramWithoutUnitsTakesTheStocksUnits)
{
    TGCodeInputs in = kTurnChuck;
    in.Units = 1;
    const TToolpath p = BuildToolpath("G7 G0 X51 Z1\n", in, U'.');
    EXPECT_TRUE(p.Inches);
    EXPECT_EQ(FigureLines(p)[1], "Feed length: 0.0000 in");
}

TEST(SafetyCheck, RecheckReplacesEarlierResults)
{
    TToolpath p = ReadToolpath("G90 G21 G7\nG0 X51 Z1\nG0 X40 Z-10\n", U'.');
    CheckToolpath(p, StockFromInputs(kTurnChuck, U'.'));
    ASSERT_EQ(p.Findings.size(), 1u);
    CheckToolpath(p, StockFromInputs(Inputs("30", "0", "20", "-30"), U'.'));
    EXPECT_TRUE(p.Findings.empty());
    EXPECT_EQ(p.FlaggedMoves(), 0u);
}

TEST(SafetyCheck, MovesTooLargeToCheckAreCounted)
{
    // Two moves reach beyond the checkable range (one to it, one back); the rest are checked.
    TToolpath p = ReadToolpath("G90 G21 G7\nG0 X51 Z1\nG0 X1E200 Z1\nG0 X51 Z1\nG0 X40 Z-10\n", U'.');
    CheckToolpath(p, StockFromInputs(kTurnChuck, U'.'));
    EXPECT_EQ(p.UncheckedMoves, 2u);
    EXPECT_EQ(Findings(p), (Found{{Rapid, 5}}));
    // A stock of that size: no move can be checked against it.
    CheckToolpath(p, StockFromInputs(Inputs("1E200", "0", "48", "-30"), U'.'));
    EXPECT_EQ(p.UncheckedMoves, p.Moves.size());
    EXPECT_TRUE(p.Findings.empty());
    // A check of an ordinary program counts none.
    CheckToolpath(p = ReadToolpath("G90 G21 G7\nG0 X51 Z1\n", U'.'), StockFromInputs(kTurnChuck, U'.'));
    EXPECT_EQ(p.UncheckedMoves, 0u);
}

TEST(SafetyCheck, OutlineTooComplexStopsTheCheck)
{
    // A staircase of cuts, each ending a little further along, and a rapid back over all of them every time:
    // the outline grows by a piece per cut and each rapid visits every piece.
    std::string program = "G90 G21 G7 G94\nF1\n";
    char buf[160];
    const int steps = 2000;
    for (int k = 0; k < steps; ++k) {
        const double x = 49.9 - k * 0.0002, z = -29.99 + k * 0.001;
        std::snprintf(buf, sizeof buf, "G0 X%.4f Z1\nG1 Z%.4f\nG0 X52\nG0 Z-29.995\nG0 Z1\n", x, z);
        program += buf;
    }
    TToolpath p = ReadToolpath(program, U'.');
    // The whole check needs about 6 million units of work.
    CheckToolpath(p, StockFromInputs(Inputs("50", "0", "30", "-30"), U'.'), 10'000'000);
    EXPECT_TRUE(p.CheckComplete);
    EXPECT_TRUE(p.Findings.empty());
    CheckToolpath(p, StockFromInputs(Inputs("50", "0", "30", "-30"), U'.'), 1'000'000);
    ASSERT_FALSE(p.Findings.empty());
    EXPECT_EQ(p.Findings.back().Kind, TFindingKind::CheckStopped);
    EXPECT_FALSE(p.CheckComplete);
    EXPECT_EQ(p.Findings.size(), 1u);
}

// The generator's own programs must trip nothing.
struct GeneratedCase {
    const char* Name;
    TGCodeInputs In;
    DecimalSeparator Sep = U'.';
};

void PrintTo(const GeneratedCase& c, std::ostream* os)
{
    *os << c.Name << ": " << ::testing::PrintToString(c.In) << " with " << SeparatorText(c.Sep);
}

TGCodeInputs With(TGCodeInputs in, void (*change)(TGCodeInputs&))
{
    change(in);
    return in;
}

const GeneratedCase kGeneratedCases[] = {
    {"TurningTowardsChuck", kTurnChuck},
    {"TurningTowardsTailstock", kTurnTail},
    {"BoringTowardsChuck", kBoreChuck},
    {"BoringTowardsTailstock", kBoreTail},
    {"TurningWithWaypoint", With(kTurnChuck,
                                 [](TGCodeInputs& in) {
                                     in.Waypoint = true;
                                     in.WaypointX = "60";
                                     in.WaypointZ = "20";
                                 })},
    {"TailstockTurningWithWaypoint", With(kTurnTail,
                                          [](TGCodeInputs& in) {
                                              in.Waypoint = true;
                                              in.WaypointX = "60";
                                              in.WaypointZ = "-60";
                                          })},
    {"BoringWithWaypointOnTheAxis", With(kBoreChuck,
                                         [](TGCodeInputs& in) {
                                             in.Waypoint = true;
                                             in.WaypointX = "0";
                                             in.WaypointZ = "20";
                                         })},
    {"RadiusMode", With(Inputs("25", "0", "24", "-30"), [](TGCodeInputs& in) { in.MeasurementMode = 1; })},
    {"Inches", With(Inputs("2", "0", "1.9", "-1"),
                    [](TGCodeInputs& in) {
                        in.Units = 1;
                        in.RoughingDOC = "0.02";
                        in.FinishDOC = "0.005";
                        in.ClearanceX = "0.05";
                        in.ClearanceZ = "0.05";
                    })},
    {"ZeroClearances", With(kTurnChuck, [](TGCodeInputs& in) { in.ClearanceX = in.ClearanceZ = "0"; })},
    {"ZeroClearancesBoringTailstock", With(kBoreTail, [](TGCodeInputs& in) { in.ClearanceX = in.ClearanceZ = "0"; })},
    {"ZeroZClearanceTowardsTailstock", With(kBoreTail, [](TGCodeInputs& in) { in.ClearanceZ = "0"; })},
    {"NoFinishingAllowance", With(kTurnChuck, [](TGCodeInputs& in) { in.FinishDOC = "0"; })},
    {"StartXEqualsEndX", Inputs("10", "0", "10", "-30")},
    {"AllowanceLargerThanTheDepth",
     With(Inputs("10", "0", "8", "-30"), [](TGCodeInputs& in) { in.FinishDOC = "3.2"; })},
    {"RemainderEqualToOneDepth", With(Inputs("1", "0", "0", "-30"),
                                      [](TGCodeInputs& in) {
                                          in.FinishDOC = "0.1";
                                          in.RoughingDOC = "0.9";
                                      })},
    {"CommaSeparator", Inputs("50,5", "0", "48", "-30,5"), U','},
    {"NumberedHeaderFooterPerRevolution", With(kBoreTail,
                                               [](TGCodeInputs& in) {
                                                   in.NumberLines = true;
                                                   in.FeedRateMode = 1;
                                                   in.Feedrate = "0.15";
                                                   in.Header = {"g54", "", "m03 s800"};
                                                   in.Footer = {"m05", "m30"};
                                               })},
    {"TenThousandPasses", With(Inputs("100", "0", "0", "-50"), [](TGCodeInputs& in) { in.RoughingDOC = "0.01"; })},
};

class GeneratedTable : public ::testing::TestWithParam<GeneratedCase> {};

TEST_P(GeneratedTable, TripsNothing)
{
    const GeneratedCase& c = GetParam();
    const std::vector<std::string> lines = test::ProgramLines(c.In, c.Sep);
    const TToolpath p = BuildToolpath(JoinBoxLines(lines), c.In, c.Sep);
    for (const auto& f : p.Findings)
        ADD_FAILURE() << DescribeFinding(f) << ": " << lines[static_cast<std::size_t>(f.Line)];
    EXPECT_TRUE(p.CheckComplete);
    for (const auto& n : p.Notes)
        EXPECT_EQ(n.Kind, TNoteKind::DecimalComma) << DescribeNote(n);

    int loops = 0;
    for (const auto& line : lines)
        loops += line.find("(Roughing Loop ") != std::string::npos;
    EXPECT_EQ(p.Figures.RoughingPasses, loops);
    // Approach, four moves per pass, four for the finishing cut, and the way point when it is on.
    EXPECT_EQ(p.Moves.size(), static_cast<std::size_t>(1 + 4 * loops + 4 + (c.In.Waypoint ? 1 : 0)));
    ASSERT_GE(p.Moves.size(), 3u);
    EXPECT_EQ(p.Moves[p.Moves.size() - 3].Section, TMoveSection::Finishing);
    EXPECT_EQ(p.Moves[p.Moves.size() - 3].Kind, TMoveKind::Feed);
}

INSTANTIATE_TEST_SUITE_P(Inputs, GeneratedTable, ::testing::ValuesIn(kGeneratedCases),
                         [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
}  // namespace cylgen
