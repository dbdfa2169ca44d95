// The safety check: programs built to trip each rule, and the generator's own programs, which must trip none.
#include "toolpath/Toolpath.h"

#include "generator/GCode.h"
#include "generator/TextLines.h"
#include "tests/common/Checked.h"
#include "tests/common/ListSink.h"
#include "tests/common/Printers.h"
#include "tests/common/WorkedExample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// (kind, line counted from 1) of every finding of the safety check about a move.
using Found = std::vector<std::pair<TFindingKind, int>>;

Found Findings(const TToolpath& p)
{
    Found out;
    for (const auto& f : p.Findings.Items())
        if (f.Source == TFindingSource::Safety && f.Kind != TFindingKind::Text)
            out.emplace_back(f.Kind, f.Line + 1);
    return out;
}

using test::Checked;
using test::Followed;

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
    const TToolpath p = Checked("G90 G21 G7 G94\n" + c.Program, *c.Stock);
    EXPECT_EQ(Findings(p), c.Expected);
    EXPECT_TRUE(p.CheckComplete);
    for (const auto& f : p.Findings.Items())
        if (f.Kind != TFindingKind::Text) {
            EXPECT_TRUE(p.Moves[static_cast<std::size_t>(f.Move)].Findings & static_cast<std::uint8_t>(f.Kind));
        }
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
    EXPECT_EQ(Findings(Checked(head + "G0 X2.1 Z-0.5\n", in)), Found{});
    EXPECT_EQ(Findings(Checked(head + "G0 X1.9 Z-0.5\n", in)), (Found{{Rapid, 3}}));
    const TToolpath p = Checked(head, in);
    EXPECT_TRUE(p.Inches);
    EXPECT_DOUBLE_EQ(p.Stock->StartR, 1.0);
}

TEST(SafetyCheck, ProgramWithoutUnitsTakesTheStocksUnits)
{
    TGCodeInputs in = kTurnChuck;
    in.Units = 1;
    const TToolpath p = Checked("G7 G0 X51 Z1\n", in);
    EXPECT_TRUE(p.Inches);
    EXPECT_EQ(FigureLines(p)[1], "Feed length: 0.0000 in");
}

TEST(SafetyCheck, RecheckReplacesEarlierResults)
{
    // No program end: the controller refuses it, whatever the stock.
    TToolpath p = Followed("G90 G21 G7\nG0 X51 Z1\nG0 X40 Z-10\n");
    CheckToolpath(p, StockFromInputs(kTurnChuck, U'.'));
    ASSERT_EQ(Findings(p).size(), 1u);
    CheckToolpath(p, StockFromInputs(Inputs("30", "0", "20", "-30"), U'.'));
    EXPECT_TRUE(Findings(p).empty());
    EXPECT_EQ(p.FlaggedMoves(), 0u);
    // The other checks' findings stay.
    EXPECT_EQ(test::FindingsOf(p, TFindingSource::Controller).size(), 1u);
    EXPECT_TRUE(p.Unsafe());
}

TEST(SafetyCheck, MovesTooLargeToCheckAreCounted)
{
    // Two moves reach beyond the checkable range (one to it, one back); the rest are checked. Not checked is
    // not clean.
    const std::string huge = "1" + std::string(200, '0');
    TToolpath p = Followed("G90 G21 G7\nG0 X51 Z1\nG0 X" + huge + " Z1\nG0 X51 Z1\nG0 X40 Z-10\nM30\n");
    CheckToolpath(p, StockFromInputs(kTurnChuck, U'.'));
    EXPECT_EQ(p.UncheckedMoves, 2u);
    EXPECT_EQ(Findings(p), (Found{{Rapid, 5}}));
    const auto unchecked = [](const TToolpath& path) {
        for (const TFinding& f : path.Findings.Items())
            if (f.Source == TFindingSource::Safety && f.Kind == TFindingKind::Text && f.Severity == TSeverity::Unsafe)
                return DescribeFinding(f);
        return std::string();
    };
    EXPECT_EQ(unchecked(p), "2 moves too large to check");
    // A stock of that size: no move can be checked against it.
    CheckToolpath(p, StockFromInputs(Inputs("1E200", "0", "48", "-30"), U'.'));
    EXPECT_EQ(p.UncheckedMoves, p.Moves.size());
    EXPECT_TRUE(Findings(p).empty());
    EXPECT_EQ(unchecked(p), "4 moves too large to check");
    EXPECT_TRUE(p.Unsafe());
    // A check of an ordinary program counts none.
    CheckToolpath(p = Followed("G90 G21 G7\nG0 X51 Z1\nM30\n"), StockFromInputs(kTurnChuck, U'.'));
    EXPECT_EQ(p.UncheckedMoves, 0u);
    EXPECT_EQ(unchecked(p), "");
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
    TToolpath p = Followed(program);
    // The whole check needs about 6 million units of work.
    CheckToolpath(p, StockFromInputs(Inputs("50", "0", "30", "-30"), U'.'), 10'000'000);
    EXPECT_TRUE(p.CheckComplete);
    EXPECT_TRUE(Findings(p).empty());
    CheckToolpath(p, StockFromInputs(Inputs("50", "0", "30", "-30"), U'.'), 1'000'000);
    EXPECT_EQ(Findings(p), (Found{{TFindingKind::CheckStopped, Findings(p).front().second}}));
    EXPECT_FALSE(p.CheckComplete);
    EXPECT_TRUE(p.Unsafe());
}

// The generator's own programs must trip nothing.
struct GeneratedCase {
    const char* Name;
    TGCodeInputs In;
    DecimalSeparator Sep = U'.';
    TController Controller = TController::LinuxCnc;
};

void PrintTo(const GeneratedCase& c, std::ostream* os)
{
    *os << c.Name << ": " << ::testing::PrintToString(c.In) << " with " << SeparatorText(c.Sep) << " for "
        << ProfileOf(c.Controller).Name;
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
    // A start Z typed with more decimals than the program writes, and no Z clearance: the passes start a
    // fraction of the last digit inside the stock and leave a sliver narrower than it, which is no wall.
    {"StartZBetweenTheWrittenDigitsWithoutZClearance",
     With(Inputs("50", "0.00004", "48", "-30"), [](TGCodeInputs& in) { in.ClearanceZ = "0"; })},
    {"BoringTailstockStartZBetweenTheWrittenDigitsWithoutZClearance",
     With(Inputs("20", "-30.00004", "22", "0"), [](TGCodeInputs& in) { in.ClearanceZ = "0"; })},
    // Three decimals: the numbers are rounded by up to half a unit of the third.
    {"FanucEndPointBetweenTheWrittenDigits", Inputs("50", "0.0004", "48.0006", "-30.0004"), U'.', TController::Fanuc},
    {"FanucStartZBetweenTheWrittenDigitsWithoutZClearance",
     With(Inputs("50", "0.0004", "48", "-30"), [](TGCodeInputs& in) { in.ClearanceZ = "0"; }), U'.',
     TController::Fanuc},
    {"GrblRadiusPerMinute",
     With(Inputs("25.00004", "0", "24.00006", "-30.00004"), [](TGCodeInputs& in) { in.MeasurementMode = 1; }), U'.',
     TController::Grbl},
};

class GeneratedTable : public ::testing::TestWithParam<GeneratedCase> {};

TEST_P(GeneratedTable, TripsNothing)
{
    const GeneratedCase& c = GetParam();
    test::TStringListSink sink;
    GenerateGCode(c.In, sink, c.Sep, ProfileOf(c.Controller).Dialect);
    const std::vector<std::string>& lines = sink.Lines;
    const TToolpath p = Checked(JoinBoxLines(lines), c.In, c.Sep, c.Controller);
    // Nothing of the safety check and the reader but the warning every job towards the tailstock gets.
    for (const auto& f : p.Findings.Items())
        if ((f.Source == TFindingSource::Safety || f.Source == TFindingSource::Reader) &&
            !(f.Severity == TSeverity::Warning &&
              f.Text.find("before the start Z towards the chuck") != std::string::npos))
            ADD_FAILURE() << DescribeFinding(f) << ": " << (f.Line >= 0 ? lines[static_cast<std::size_t>(f.Line)] : "");
    EXPECT_TRUE(p.CheckComplete);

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

// The tolerance is half a unit of the last digit the controller's programs are written with: a Fanuc-style
// lathe's three decimals in millimetres are rounded by up to 0.0005, LinuxCNC's four by up to 0.00005.
TEST(SafetyCheck, TheToleranceFollowsTheDigitsTheControllerIsWrittenWith)
{
    struct Case {
        TController Controller;
        std::string Program;
        Found Expected;
    };
    const std::string linuxcnc = "G90 G21 G7 G94\n", fanuc = "G18 G21 G98\n";
    const Case cases[] = {
        {TController::LinuxCnc, linuxcnc + "G0 X47.9999 Z1\nG1 F1 Z-30.00005\n", {}},
        {TController::LinuxCnc, linuxcnc + "G0 X47.9995 Z1\nG1 F1 Z-30.0004\n", {{Beyond, 3}, {Past, 3}}},
        {TController::Fanuc, fanuc + "G0 X47.9995 Z1.\nG1 F1. Z-30.0004\n", {}},
        {TController::Fanuc, fanuc + "G0 X47.999 Z1.\nG1 F1. Z-30.0006\n", {{Past, 3}}},
        {TController::Fanuc, fanuc + "G0 X47.998 Z1.\nG1 F1. Z-30.\n", {{Beyond, 3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Findings(Checked(c.Program, kTurnChuck, U'.', c.Controller)), c.Expected)
            << ProfileOf(c.Controller).Name << ": " << c.Program;
}

// The home position lies beyond the stock at +X +Z: the way between a point and home is clean when nothing
// lies outward of the point on the axes that go there; from home, the same from the move's end.
TEST(SafetyCheck, TheWayToAndFromHomeIsJudgedOutwardOfItsPoint)
{
    struct Case {
        const char* Name;
        const TGCodeInputs* Stock;
        std::string Program;  // after the set-up line, which is line 1
        Found Expected;
    };
    constexpr auto Home = TFindingKind::HomeThroughMaterial;
    static const TGCodeInputs groove = Inputs("50", "0", "30", "-30");
    const Case cases[] = {
        {"home from clear of the stock", &kTurnChuck, "G0 X51 Z1\nG28\n", {}},
        {"home from above the stock's diameter", &kTurnChuck, "G0 X51 Z-10\nG28\n", {}},
        {"home from beyond the face, below the diameter", &kTurnChuck, "G0 X40 Z1\nG28\n", {}},
        {"home from the bottom of a cut", &kTurnChuck, "G0 X48 Z1\nG1 F1 Z-20\nG28\n", {}},
        {"home from a plunge into the stock", &groove, "G0 X51 Z-10\nG1 F1 X40\nG28\n", {{Home, 4}}},
        {"only X home from there", &groove, "G0 X51 Z-10\nG1 F1 X40\nG91 G28 X0\n", {{Home, 4}}},
        {"only Z home from there", &groove, "G0 X51 Z-10\nG1 F1 X40\nG91 G28 Z0\n", {{Home, 4}}},
        {"X home, then Z from clear", &kTurnChuck, "G0 X51 Z-10\nG91 G28 X0\nG28 Z0\n", {}},
        {"the intermediate point through the stock", &kTurnChuck, "G0 X51 Z1\nG28 X40 Z-20\n", {{Rapid, 3}, {Home, 3}}},
        {"from home down into the stock", &kTurnChuck, "G0 X51 Z1\nG28\nG0 X40 Z-10\n", {{Home, 4}, {Rapid, 4}}},
        {"from home to the approach point", &kTurnChuck, "G0 X51 Z1\nG28\nG0 X51 Z1\n", {}},
        {"from home, X alone, beyond the face", &kTurnChuck, "G0 X51 Z1\nG28\nG0 Z2\nG0 X30\n", {}},
        {"home from inside the bore", &kBoreChuck, "G0 X19 Z1\nG0 Z-10\nG28\n", {{Home, 4}}},
        {"home from before the bore", &kBoreChuck, "G0 X19 Z1\nG28\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Findings(Checked("G90 G21 G7 G94\n" + c.Program + "M30\n", *c.Stock)), c.Expected) << c.Name;
}

// A boring bar taken past the centre line meets the far side of the bore: an X clearance larger than the bore
// does it on every pass. A turning tool beyond the face does not.
TEST(SafetyCheck, ABoringBarPastTheCentreLineIsFlagged)
{
    TGCodeInputs bore = kBoreChuck;
    bore.ClearanceX = "25";
    const std::vector<std::string> lines = test::ProgramLines(bore);
    const TToolpath p = Checked(JoinBoxLines(lines), bore);
    const Found found = Findings(p);
    ASSERT_FALSE(found.empty());
    for (const auto& [kind, line] : found) {
        EXPECT_EQ(kind, TFindingKind::PastCentreLine) << lines[static_cast<std::size_t>(line - 1)];
        EXPECT_NE(lines[static_cast<std::size_t>(line - 1)].find("X-"), std::string::npos);
    }
    EXPECT_TRUE(p.Unsafe());
    EXPECT_EQ(Findings(Checked("G90 G21 G7 G94\nG0 X19 Z1\nG0 X-1\nM30\n", kBoreChuck)),
              (Found{{TFindingKind::PastCentreLine, 3}}));
    EXPECT_EQ(Findings(Checked("G90 G21 G7 G94\nG0 X51 Z1\nG0 X-1\nM30\n", kTurnChuck)), Found{});
}

// A job towards the tailstock takes no material on the chuck side of its start Z, so its tool goes down there
// at the start Z less the clearance: a warning says a groove or the bar's end must leave room. A missing minus
// on End Z makes a plain job one.
TEST(SafetyCheck, AJobTowardsTheTailstockWarnsWhereItsToolGoesDown)
{
    const auto warnings = [](const TToolpath& p) {
        std::vector<std::string> out;
        for (const TFinding& f : p.Findings.Items())
            if (f.Source == TFindingSource::Safety && f.Severity == TSeverity::Warning)
                out.push_back(DescribeFinding(f));
        return out;
    };
    TGCodeInputs missingMinus = Inputs("50", "0", "48", "30");
    missingMinus.Footer = {"M30"};
    const std::vector<std::string> lines = test::ProgramLines(missingMinus);
    const TToolpath p = Checked(JoinBoxLines(lines), missingMinus);
    EXPECT_EQ(warnings(p), std::vector<std::string>{"line 17: warning: the tool goes down at Z-1.0000, 1.0000 mm "
                                                    "before the start Z towards the chuck, where the check takes no "
                                                    "material: a groove or the bar's end must leave room there (is "
                                                    "End Z meant to be negative?)"});
    EXPECT_EQ(lines[16], "G00 X49.5000 Z-1.0000");
    EXPECT_FALSE(p.Unsafe());
    // The same job towards the chuck goes down beyond the face: nothing to say.
    EXPECT_TRUE(warnings(Checked(test::ProgramText(kTurnChuck), kTurnChuck)).empty());
    EXPECT_EQ(warnings(Checked(test::ProgramText(kBoreTail), kBoreTail)).size(), 1u);
}

// The forms of a dangerous edit that a controller reads the same way as the plain one, in programs checked by
// the job their opening comments state, as --check-file checks them: none of them is clean.
struct FormCase {
    const char* Name;
    TController Controller;
    const char* Line;      // the line of the worked example's program replaced ...
    const char* By;        // ... by this text (several lines with "\n"); empty: added after the set-up line
    bool Unsafe;           // what the verdict must be
    const char* Expected;  // a part of the first unsafe finding's text (for a clean one: of none)
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.Name;
}

const FormCase kFormCases[] = {
    {"blank in a number: feed past end Z", TController::LinuxCnc, "G01 X49.5000 Z-29.9500", "G01 X48 Z- 45", true,
     "feed move past the end Z"},
    {"blank in a number: rapid into the stock", TController::LinuxCnc, "G00 X49.5000 Z1.0000", "G00 X49 Z-3 5", true,
     "rapid move through material"},
    {"blank in the feed", TController::LinuxCnc, "F0.15", "F1 0", true, "F10 per revolution"},
    {"G28 through the stock", TController::LinuxCnc, "G00 X50.5000 Z-28.9500", "G28 X40 Z-20", true,
     "rapid move through material"},
    {"G30 through the stock", TController::LinuxCnc, "G00 X50.5000 Z-28.9500", "G30 X40 Z-20", true,
     "rapid move through material"},
    {"G53 in machine coordinates", TController::LinuxCnc, "G00 X50.5000 Z-28.9500", "G53 G00 X40 Z-20", true,
     "not checked: G53"},
    {"G52 shift", TController::LinuxCnc, "(Roughing Loop 2 )", "G52 Z-30", true, "rapid move through material"},
    {"G55 of the machine", TController::LinuxCnc, "(Roughing Loop 2 )", "G55", true, "not checked: G55"},
    {"G92 mid-program", TController::LinuxCnc, "(Roughing Loop 2 )", "G92 X61 Z1", true,
     "feed move beyond the finished surface"},
    {"G10 L20 and a switch", TController::LinuxCnc, "(Roughing Loop 2 )", "G10 L20 P2 X61 Z1\nG55", true,
     "feed move beyond the finished surface"},
    {"G10 L2 of a system the job is not in and a switch", TController::LinuxCnc, "(Roughing Loop 2 )",
     "G10 L2 P2 X-10 Z0\nG55", true, "not checked: G55"},
    {"G91 stretch", TController::LinuxCnc, "G01 X49.5000 Z-29.9500", "G91 G01 Z-40\nG90", true,
     "feed move past the end Z"},
    {"expression", TController::LinuxCnc, "G00 X49.5000 Z1.0000", "G00 X[40] Z1", true,
     "not checked: X given by an expression"},
    {"parameter", TController::LinuxCnc, "G00 X49.5000 Z1.0000", "#100=40\nG00 X#100 Z1", true,
     "not checked: parameter setting"},
    {"subroutine", TController::LinuxCnc, "(Roughing Loop 2 )", "O100 CALL", true, "not checked: O word"},
    {"arc", TController::LinuxCnc, "G01 X49.5000 Z-29.9500", "G02 X49.5 Z-29.95 R40", true, "not checked: G2 arc"},
    {"cutter compensation", TController::LinuxCnc, "(Roughing Loop 2 )", "G41 D1", true, "not checked: G41"},
    {"threading", TController::LinuxCnc, "G01 X49.5000 Z-29.9500", "G33 Z-29.95 K1", true, "not checked: G33"},
    {"lower case, leading zeros and signs", TController::LinuxCnc, "G00 X49.5000 Z1.0000", "g0 x+040. z-010", true,
     "rapid move through material"},
    {"modal move without G", TController::LinuxCnc, "G00 X49.5000 Z1.0000", "X40 Z-10", true,
     "rapid move through material"},
    {"block delete", TController::LinuxCnc, "G00 X49.5000 Z1.0000", "/G00 X40 Z-10", true,
     "rapid move through material"},
    // Forms that change nothing: clean.
    {"tool offsets", TController::LinuxCnc, "(Roughing Loop 2 )", "T1 M6 G43 H1", false, "not checked"},
    {"blanks and case that change nothing", TController::LinuxCnc, "G00 X49.5000 Z1.0000", "g 0 0 x 4 9 . 5 z 1", false,
     "rapid"},
    {"G28 U0 and W0 from clear of the stock", TController::Fanuc, "(Footer)", "G28 U0.\nG28 W0.\n(Footer)", false,
     "home"},
    {"G28 U0 W0 without a point", TController::Fanuc, "(Footer)", "G28 U0 W0\n(Footer)", false, "decimal point"},
    {"program number at the top", TController::Fanuc, "%", "%\nO1001", false, "O word"},
    // A Fanuc-style lathe's coordinate setting and incremental axes.
    {"G50 mid-program", TController::Fanuc, "(Roughing Loop 2 )", "G50 X61.000 Z1.000", true,
     "feed move beyond the finished surface"},
    {"W past end Z", TController::Fanuc, "G01 X49.500 Z-29.950", "G01 W-40.", true, "feed move past the end Z"},
    {"U into the stock", TController::Fanuc, "G00 X49.500 Z1.000", "G00 U-11. W-10.", true,
     "rapid move through material"},
};

class FormTable : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormTable, DangerousFormsAreNotClean)
{
    const FormCase& c = GetParam();
    TGCodeInputs in = test::RunnableExample();
    in.NumberLines = false;
    std::vector<std::string> lines = test::ProgramLines(in);
    if (c.Controller != TController::LinuxCnc) {
        test::TStringListSink sink;
        GenerateGCode(in, sink, U'.', ProfileOf(c.Controller).Dialect);
        lines = sink.Lines;
    }
    const auto at = std::find(lines.begin(), lines.end(), c.Line);
    ASSERT_NE(at, lines.end()) << c.Line;
    *at = c.By;
    TCheckRequest request;
    request.Controller = c.Controller;
    request.Ends = TLineEnds::AsGiven;
    request.StockFrom = TStockFrom::ProgramComments;
    const std::string text = test::SavedText(lines);
    const TToolpath p = BuildToolpath(text, request);
    ASSERT_EQ(p.StockOrigin, "stock from the program's opening comments") << text;
    std::string first;
    for (const TFinding& f : p.Findings.Items())
        if (f.Severity == TSeverity::Unsafe && first.empty())
            first = DescribeFinding(f);
    EXPECT_EQ(p.Unsafe(), c.Unsafe) << first << "\n" << text;
    if (c.Unsafe) {
        bool named = false;
        for (const TFinding& f : p.Findings.Items())
            named =
                named || (f.Severity == TSeverity::Unsafe && DescribeFinding(f).find(c.Expected) != std::string::npos);
        EXPECT_TRUE(named) << "no unsafe finding says \"" << c.Expected << "\"; the first: " << first << "\n" << text;
    } else {
        for (const TFinding& f : p.Findings.Items())
            EXPECT_EQ(DescribeFinding(f).find(c.Expected), std::string::npos) << DescribeFinding(f);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FormTable, ::testing::ValuesIn(kFormCases), [](const auto& test) {
    std::string name;
    for (const char* p = test.param.Name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
});

// The job's mode comes from the set-up line's words, never from a comment on it: a radius-mode job whose
// set-up line says "(G7)" keeps its stock, and a rapid into it is found.
TEST(SafetyCheck, ACodeInACommentIsNoMode)
{
    TGCodeInputs in = test::RunnableExample();
    in.NumberLines = false;
    in.MeasurementMode = 1;
    in.StartpointX = "25";
    in.EndpointX = "24";
    std::vector<std::string> lines = test::ProgramLines(in);
    for (std::string& line : lines) {
        if (line.starts_with("G90 G21 G8"))
            line += " (G7)";
        if (line == "(Roughing Loop 2 )")
            line = "G00 X20 Z-10";
    }
    TCheckRequest request;
    request.Ends = TLineEnds::AsGiven;
    request.StockFrom = TStockFrom::ProgramComments;
    const TToolpath p = BuildToolpath(test::SavedText(lines), request);
    ASSERT_TRUE(p.Stock);
    EXPECT_DOUBLE_EQ(p.Stock->StartR, 25);
    ASSERT_FALSE(Findings(p).empty());
    EXPECT_EQ(Findings(p).front().first, Rapid);
}

}  // namespace
}  // namespace cylgen
