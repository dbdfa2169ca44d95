// Reading programs into moves and figures: tables of small programs, hand-edited and malformed ones included.
#include "toolpath/Toolpath.h"

#include "tests/common/Printers.h"
#include "tests/common/WorkedExample.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace cylgen {
namespace {

// "R z,x>z,x" or "F z,x>z,x" with the radius as x; "?" marks a move whose start was not known.
std::string Show(const TMove& m)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "%c%s %g,%g>%g,%g", m.Kind == TMoveKind::Rapid ? 'R' : 'F', m.StartKnown ? "" : "?",
                  m.From.Z, m.From.X, m.To.Z, m.To.X);
    return buf;
}

std::vector<std::string> Moves(const TToolpath& p)
{
    std::vector<std::string> out;
    for (const auto& m : p.Moves)
        out.push_back(Show(m));
    return out;
}

std::vector<TNoteKind> NoteKinds(const TToolpath& p)
{
    std::vector<TNoteKind> out;
    for (const auto& n : p.Notes)
        out.push_back(n.Kind);
    return out;
}

struct ReadCase {
    const char* Name;
    std::string Program;
    DecimalSeparator Sep;
    std::vector<std::string> Moves;
    std::vector<TNoteKind> Notes;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.Name << ": " << ::testing::PrintToString(c.Program) << " read with " << SeparatorText(c.Sep);
}

using NK = TNoteKind;

class ReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, MovesAndNotes)
{
    const ReadCase& c = GetParam();
    const TToolpath p = ReadToolpath(c.Program, c.Sep);
    EXPECT_EQ(Moves(p), c.Moves);
    EXPECT_EQ(NoteKinds(p), c.Notes);
}

const ReadCase kReadCases[] = {
    {"GeneratedLinesWithBlockNumbersAndComments",
     "N10 (Start Point X50.0000 Z0.0000)\nN60 G90 G21 G7 G94 \nN80 G00 X51.0000 Z1.0000\nN90 F1\n"
     "N110 G00 X50.0000 Z1.0000\nN120 G01 X50.0000 Z-29.9500\n",
     U'.',
     {"R? 1,25.5>1,25.5", "R 1,25.5>1,25", "F 1,25>-29.95,25"},
     {}},
    {"ModalFeedAndAxisWordsAlone",
     "G90 G21 G8 G94\nG0 X10 Z5\nG1 Z0 F2\nX8\nZ-3\nG00 X12\n",
     U'.',
     {"R? 5,10>5,10", "F 5,10>0,10", "F 0,10>0,8", "F 0,8>-3,8", "R -3,8>-3,12"},
     {}},
    {"LowerCaseBlanksAndTabs", "g7\ng0 x 20 z\t5\ng01 f 1 z 0\n", U'.', {"R? 5,10>5,10", "F 5,10>0,10"}, {}},
    {"CommentsHideWords",
     "G8 G0 X10 Z5 (X99 Z99)\nG1 F1 Z0 ; X77\nG1 X9 (unclosed Z88\n(G0 X1 Z1)\n",
     U'.',
     {"R? 5,10>5,10", "F 5,10>0,10", "F 0,10>0,9"},
     {}},
    {"CommaSeparatorReadsCommaAndPoint",
     "G8\nG0 X12,5 Z1,0\nG1 F0,5 X12.25\n",
     U',',
     {"R? 1,12.5>1,12.5", "F 1,12.5>1,12.25"},
     {NK::DecimalComma, NK::DecimalComma}},
    {"PointSeparatorLeavesCommaText", "G8\nG0 X12,5 Z1\n", U'.', {"R? 1,12>1,12"}, {NK::StrayText}},
    {"DiameterRadiusSwitch",
     "G7 G0 X20 Z0\nG8 X20\nG7 X20\n",
     U'.',
     {"R? 0,10>0,10", "R 0,10>0,20", "R 0,20>0,10"},
     {}},
    {"IncrementalMoves",
     "G8 G0 X10 Z5\nG91 G1 F1 Z-5\nX-1 Z-1\nG7 X-2\nG90 X4\n",
     U'.',
     {"R? 5,10>5,10", "F 5,10>0,10", "F 0,10>-1,9", "F -1,9>-1,8", "F -1,8>-1,2"},
     {}},
    {"UnitsChangeIsConvertedIntoTheFirstUnits",
     "G20 G8 G0 X1 Z0\nG21 G0 X50.8\n",
     U'.',
     {"R? 0,1>0,1", "R 0,1>0,2"},
     {}},
    {"MovesWaitUntilBothAxesAreKnown", "G8 G0 Z5\nG0 X3\nG1 F1 Z0\n", U'.', {"R? 5,3>5,3", "F 5,3>0,3"}, {}},
    {"RadiusAssumedWithoutG7G8", "G0 X10 Z1\nG0 X8\n", U'.', {"R? 1,10>1,10", "R 1,10>1,8"}, {NK::RadiusModeAssumed}},
    {"RepeatedAxisWordLastCounts", "G8 G0 X1 X2 Z0\n", U'.', {"R? 0,2>0,2"}, {NK::RepeatedWord}},
    {"LetterWithoutNumber",
     "G8 G0 X Z1\nG0 X-- Z2\nG0 X3\n",
     U'.',
     {"R? 2,3>2,3"},
     {NK::UnreadableWord, NK::UnreadableWord, NK::StrayText}},
    {"NegativeBlockNumber", "N-2 G8 G0 X1 Z1\n", U'.', {"R? 1,1>1,1"}, {NK::NegativeBlockNumber}},
    {"ExponentForm", "G8 G0 X1E18 Z0\n", U'.', {"R? 0,1e+18>0,1e+18"}, {NK::ExponentNumber}},
    {"TooLongNumberIsUnreadable", "G8 G0 Z0 X" + std::string(70, '1') + "\n", U'.', {}, {NK::UnreadableWord}},
    {"ArcIsNotDrawnButMovesTheTool",
     "G8 G0 X10 Z0\nG2 X12 Z-2 R2\nG0 X14\n",
     U'.',
     {"R? 0,10>0,10", "R -2,12>-2,14"},
     {NK::MotionNotModelled}},
    {"AxisWordsWithoutMotionMode", "G8 X10 Z0\nG0 X11\n", U'.', {"R 0,10>0,11"}, {NK::MotionNotModelled}},
    {"HomingLosesThePosition",
     "G8 G0 X10 Z0\nG28\nG0 X5\nZ2\n",
     U'.',
     {"R? 0,10>0,10", "R? 2,5>2,5"},
     {NK::PositionLost}},
    {"OtherCoordinateSystemLosesThePosition",
     "G8 G0 X10 Z0\nG55 G0 X5 Z1\n",
     U'.',
     {"R? 0,10>0,10", "R? 1,5>1,5"},
     {NK::PositionLost}},
    {"G92SetsThePosition", "G8 G0 X10 Z0\nG92 X0 Z0\nG0 X1 Z1\n", U'.', {"R? 0,10>0,10", "R 0,0>1,1"}, {}},
    {"FeedWithoutFeedRate",
     "G8 G0 X1 Z1\nG1 Z0\nF0 Z-1\n",
     U'.',
     {"R? 1,1>1,1", "F 1,1>0,1", "F 0,1>-1,1"},
     {NK::FeedMoveWithoutFeed, NK::FeedMoveWithoutFeed}},
    {"UnknownWordsAndDelimitersIgnored",
     "%\n/G8 G0 X1 Z1 M03 S800 T0101 G54\nG40 G18 Q5 X2\n%\n",
     U'.',
     {"R? 1,1>1,1", "R 1,1>1,2"},
     {}},
    {"EmptyAndCommentOnly", "\n(nothing)\n;\n", U'.', {}, {}},
    {"CarriageReturnLineEnds", "G8\rG0 X1 Z1\r\nG0 X2\r", U'.', {"R? 1,1>1,1", "R 1,1>1,2"}, {}},
    {"NonAsciiOutsideComments", "G8 G0 X1 Z1 \xC3\xA4\n(\xC3\xA4)\n", U'.', {"R? 1,1>1,1"}, {NK::StrayText}},
};

INSTANTIATE_TEST_SUITE_P(Programs, ReadTable, ::testing::ValuesIn(kReadCases),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(ToolpathReader, LinesBlocksAndSectionsOfMoves)
{
    const TToolpath p =
        ReadToolpath("G90 G21 G7 G94 \n(Rapid Move to waypoint to avoid work/tooling)\nG00 X60.0000 Z20.0000\n"
                     "(Rapid Move to start point + X Clearance + Z Clearance)\nG00 X51.0000 Z1.0000\nF1\n"
                     "N100 (Roughing Loop 1 )\nN110 G00 X50.0000 Z1.0000\nN120 G01 X50.0000 Z-29.9500\n"
                     "(Roughing Loop 2 )\nG01 X49.0000 Z-29.9500\n(Finishing Cut)\nG01 X48 Z-30\n(Footer)\nG0 X70\n",
                     U'.');
    ASSERT_EQ(p.Moves.size(), 7u);
    const TMoveSection expected[] = {TMoveSection::Waypoint, TMoveSection::Approach, TMoveSection::Roughing,
                                     TMoveSection::Roughing, TMoveSection::Roughing, TMoveSection::Finishing,
                                     TMoveSection::None};
    for (std::size_t i = 0; i < p.Moves.size(); ++i)
        EXPECT_EQ(p.Moves[i].Section, expected[i]) << i;
    EXPECT_EQ(p.Moves[2].Pass, 1);
    EXPECT_EQ(p.Moves[4].Pass, 2);
    EXPECT_EQ(p.Moves[5].Pass, 0);
    EXPECT_EQ(p.Moves[3].Line, 8);
    EXPECT_EQ(p.Moves[3].Block, 120);
    EXPECT_EQ(p.Moves[4].Block, NoBlockNumber);
    EXPECT_EQ(p.LineCount, 15u);
    EXPECT_EQ(p.Figures.RoughingPasses, 2);
}

TEST(ToolpathReader, FiguresInFeedPerMinute)
{
    // Feed moves of 10 at F2 and 3-4-5 at F5: 5 + 1 minutes.
    const TToolpath p = ReadToolpath("G8 G94 G0 X10 Z5\nG1 F2 Z-5\nF5 X13 Z-1\nG0 X13 Z5\nX10\n", U'.');
    EXPECT_DOUBLE_EQ(p.Figures.FeedLength, 15.0);
    EXPECT_DOUBLE_EQ(p.Figures.RapidLength, 9.0);
    ASSERT_TRUE(p.Figures.CuttingMinutes.has_value());
    EXPECT_DOUBLE_EQ(*p.Figures.CuttingMinutes, 6.0);
    EXPECT_EQ(p.Figures.FeedMoves, 2u);
    EXPECT_EQ(p.Figures.RapidMoves, 3u);
}

TEST(ToolpathReader, NoCuttingTimeInFeedPerRevolutionOrWithoutFeed)
{
    EXPECT_FALSE(ReadToolpath("G8 G95 G0 X10 Z5\nG1 F0.1 Z0\n", U'.').Figures.CuttingMinutes);
    EXPECT_FALSE(ReadToolpath("G8 G94 G0 X10 Z5\nG1 F-2 Z0\n", U'.').Figures.CuttingMinutes);
    // No feed move at all: nothing to cut, no time.
    EXPECT_EQ(ReadToolpath("G8 G0 X10 Z5\n", U'.').Figures.CuttingMinutes, 0.0);
}

TEST(ToolpathReader, FeedAndLengthsFollowTheUnitsChange)
{
    // Stated in millimetres first, then a move in inches at 1 in/min: 25.4 mm at 25.4 mm/min.
    const TToolpath p = ReadToolpath("G21 G8 G0 X0 Z0\nG20 G1 F1 Z-1\n", U'.');
    EXPECT_FALSE(p.Inches);
    ASSERT_EQ(p.Moves.size(), 2u);
    EXPECT_DOUBLE_EQ(p.Moves[1].To.Z, -25.4);
    EXPECT_DOUBLE_EQ(p.Moves[1].Feed, 25.4);
    EXPECT_DOUBLE_EQ(*p.Figures.CuttingMinutes, 1.0);
}

TEST(ToolpathReader, TextAndLineListReadAlike)
{
    const std::vector<std::string> lines = {"G8 G0 X1 Z1", "G1 F1 Z0", "X0.5"};
    const TToolpath a = ReadToolpath(lines, U'.');
    const TToolpath b = ReadToolpath("G8 G0 X1 Z1\r\nG1 F1 Z0\r\nX0.5\r\n", U'.');
    EXPECT_EQ(Moves(a), Moves(b));
    EXPECT_EQ(a.LineCount, 3u);
    EXPECT_EQ(b.LineCount, 3u);
}

TEST(ToolpathReader, NotesAreCappedAndCounted)
{
    std::string program;
    for (std::size_t i = 0; i < MaxNotes + 5; ++i)
        program += "X\n";
    const TToolpath p = ReadToolpath(program, U'.');
    EXPECT_EQ(p.Notes.size(), MaxNotes);
    EXPECT_EQ(p.NotesDropped, 5u);
}

TEST(ToolpathReader, HostileTextReadsWithoutTrouble)
{
    // Long runs of what could trip a reader: open comments, letters, signs, digits, separators.
    const std::string runs[] = {std::string(200000, '('),       std::string(200000, 'X'),
                                std::string(200000, '-'),       "X" + std::string(200000, '9'),
                                "X" + std::string(200000, '.'), "X1" + std::string(200000, 'E'),
                                std::string(200000, '\0'),      std::string(200000, '\xff')};
    for (const auto& r : runs) {
        const TToolpath p = ReadToolpath(r, U',');
        EXPECT_TRUE(p.Moves.empty());
        EXPECT_EQ(p.LineCount, 1u);
    }
}

TEST(ToolpathReader, DescriptionsNameTheLine)
{
    EXPECT_EQ(DescribeNote(TNote{TNoteKind::RepeatedWord, 6, 'X'}),
              "line 7: X given twice in one block; the last one counts");
    EXPECT_EQ(DescribeNote(TNote{TNoteKind::MotionNotModelled, 0, 382}), "line 1: G38.2 motion is not drawn");
    EXPECT_EQ(DescribeFinding(TFinding{TFindingKind::RapidThroughMaterial, 3, 12, 130}),
              "N130 (line 13): rapid move through material");
    EXPECT_EQ(DescribeFinding(TFinding{TFindingKind::FeedPastEndZ, 3, 0, NoBlockNumber}),
              "line 1: feed move past the end Z");
}

TEST(ToolpathReader, XIsADiameterWhenTheProgramsFirstModeSaysSo)
{
    const std::pair<const char*, bool> cases[] = {
        {"G7 G0 X10 Z0\n", true},
        {"G8 G0 X10 Z0\n", false},
        {"G0 X10 Z0\n", false},         // no mode: radius, as on a controller just switched on
        {"G8\nG7 G0 X10 Z0\n", false},  // the first mode stated counts
    };
    for (const auto& [program, diameter] : cases)
        EXPECT_EQ(ReadToolpath(program, U'.').Diameter, diameter) << program;
}

TEST(ToolpathReader, FigureLinesUseTheProgramsSeparatorAndUnits)
{
    TToolpath p = ReadToolpath("G20 G8 G94 G0 X1 Z0\nG1 F4 Z-1,5\n", U',');
    const auto lines = FigureLines(p);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Roughing passes: 0");
    EXPECT_EQ(lines[1], "Feed length: 1,5000 in");
    EXPECT_EQ(lines[3], "Cutting time: 0,375 min");
    EXPECT_EQ(lines[4], "Safety check: not run");
}

// The list beside the drawing, for a path with the given numbers of findings and notes.
TEST(ToolpathReader, FindingRowsCountWhatDoesNotFit)
{
    struct Case {
        bool stock;
        int findings, notes;
        std::size_t dropped, maxRows;
        std::vector<std::string> rows;
    };
    const std::string notes = "Notes on text not read or not drawn:";
    const Case cases[] = {
        {true, 0, 0, 0, 7, {"No findings"}},
        {false, 0, 0, 0, 7, {"Safety check not run: no stock given"}},
        {false, 0, 2, 0, 7, {"Safety check not run: no stock given", notes, "line 1: n", "line 2: n"}},
        {true, 2, 1, 0, 4, {"line 1: f", "line 2: f", notes, "line 1: n"}},
        {true, 2, 1, 0, 3, {"line 1: f", "line 2: f", "... and 1 more"}},
        {true, 2, 2, 0, 4, {"line 1: f", "line 2: f", "... and 2 more"}},
        {true, 2, 2, 0, 5, {"line 1: f", "line 2: f", notes, "line 1: n", "line 2: n"}},
        {true, 2, 3, 0, 5, {"line 1: f", "line 2: f", notes, "line 1: n", "... and 2 more"}},
        {true, 0, 3, 5, 3, {notes, "line 1: n", "... and 7 more"}},
        {true, 0, 1, 5, 9, {notes, "line 1: n", "... and 5 more"}},
        {false, 1, 0, 0, 1, {"... and 2 more"}},
        {true, 1, 0, 0, 0, {"line 1: f"}},  // never fewer than one row
    };
    for (const Case& c : cases) {
        TToolpath p;
        if (c.stock)
            p.Stock = TStock{};
        for (int i = 0; i < c.findings; ++i)
            p.Findings.push_back(TFinding{TFindingKind::FeedPastEndZ, i, i, NoBlockNumber});
        for (int i = 0; i < c.notes; ++i)
            p.Notes.push_back(TNote{TNoteKind::StrayText, i, 0});
        p.NotesDropped = c.dropped;
        std::vector<std::string> texts;
        for (const TListRow& row : FindingRows(p, c.maxRows)) {
            texts.push_back(row.Text);
            // The descriptions themselves are tested above; here only which one stands in which row.
            std::string& t = texts.back();
            if (row.Kind == TListRowKind::Unsafe)
                t = t.substr(0, t.find(':')) + ": f";
            else if (row.Kind == TListRowKind::Note && t.rfind("line ", 0) == 0)
                t = t.substr(0, t.find(':')) + ": n";
        }
        EXPECT_EQ(texts, c.rows) << "findings " << c.findings << ", notes " << c.notes << ", max " << c.maxRows;
    }
}

// The controller check's findings stand after the safety check's, a refusal as unsafe as a flagged move, each
// on its line; the reader's notes that they tell better are left out.
TEST(ToolpathReader, FindingRowsHoldTheControllerFindings)
{
    TToolpath p =
        BuildToolpath("G7 G0 X60 Z1\nG0 X40 Z-10 (through the stock)\nS12,5 F0\nM8 (\n", test::WorkedExample(), U',');
    std::vector<std::tuple<TListRowKind, std::int32_t, std::string>> rows;
    for (const TListRow& row : FindingRows(p, 10))
        rows.emplace_back(row.Kind, row.Line, row.Text);
    const std::vector<std::tuple<TListRowKind, std::int32_t, std::string>> expected = {
        {TListRowKind::Unsafe, 1, "line 2: rapid move through material"},
        {TListRowKind::Unsafe, 2,
         "line 3: decimal comma in \"S12,5\": a controller reads only \".\" as the decimal point; write \"S12.5\""},
        {TListRowKind::Unsafe, 3, "line 4: comment without its closing \")\", which a controller refuses; add \")\""},
        {TListRowKind::Unsafe, 3,
         "line 4: the program has no end (M2 or M30), which a controller refuses; add M30 to the footer"},
    };
    EXPECT_EQ(rows, expected);

    // A warning is told apart from a refusal and from the safety check's findings, and names its line too.
    p = BuildToolpath("G0 X60 Z1\nG1 X50 F0.2\nM30\n", test::WorkedExample(), U',');
    bool warned = false;
    for (const TListRow& row : FindingRows(p, 10))
        if (row.Kind == TListRowKind::Warning) {
            warned = true;
            EXPECT_EQ(row.Line, 1) << row.Text;
            EXPECT_EQ(row.Text.rfind("line 2: warning: ", 0), 0u) << row.Text;
        }
    EXPECT_TRUE(warned);
}

TEST(ToolpathReader, FindingRowsListTheInputsNotReadAsWritten)
{
    TGCodeInputs in = test::WorkedExample();
    in.Feedrate = "abc";
    in.RoughingDOC = "2.5mm";  // read as 2.5: what the user wrote, no row
    TToolpath p = BuildToolpath("G7 G0 X60 Z1\nM30\n", in, U'.');
    p.InputNotes = InputReadingNotes(in, U'.');
    const std::vector<TListRow> rows = FindingRows(p, 10);
    ASSERT_FALSE(rows.empty());
    const TListRow& last = rows.back();
    EXPECT_EQ(last.Kind, TListRowKind::Finding);
    EXPECT_EQ(last.Line, NoLine);
    EXPECT_EQ(last.Text, "Feedrate \"abc\" is not a number; 1 is used");
    for (const TListRow& row : rows)
        EXPECT_NE(row.Text, "No findings");
}

// Each row says how serious it is and which line it is about; the summary never calls clean what was not
// checked or not generated.
TEST(ToolpathReader, RowsAndSummarySayWhatWasNotCheckedOrNotGenerated)
{
    TToolpath p;
    p.Stock = TStock{};
    p.CheckComplete = false;
    p.Findings = {TFinding{TFindingKind::RapidThroughMaterial, 0, 4, 50},
                  TFinding{TFindingKind::CheckStopped, 1, 9, NoBlockNumber}};
    p.Moves.resize(2);
    p.Moves[0].Findings = static_cast<std::uint8_t>(TFindingKind::RapidThroughMaterial);
    p.Moves[1].Findings = static_cast<std::uint8_t>(TFindingKind::CheckStopped);
    p.Notes = {TNote{TNoteKind::StrayText, 2, 0}};
    p.UncheckedMoves = 3;

    std::vector<std::pair<int, std::int32_t>> seen;
    std::vector<std::string> texts;
    for (const TListRow& r : FindingRows(p, 10)) {
        seen.emplace_back(static_cast<int>(r.Kind), r.Line);
        texts.push_back(r.Text);
    }
    const std::vector<std::pair<int, std::int32_t>> expected = {
        {static_cast<int>(TListRowKind::Finding), NoLine},  // 3 moves too large to check
        {static_cast<int>(TListRowKind::Unsafe), 4},        // the rapid through material
        {static_cast<int>(TListRowKind::Finding), 9},       // the stopped check
        {static_cast<int>(TListRowKind::Heading), NoLine}, {static_cast<int>(TListRowKind::Note), 2},
    };
    EXPECT_EQ(seen, expected);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "3 moves too large to check");
    EXPECT_EQ(FigureLines(p).back(), "Safety check: 2 flagged moves, check stopped, 3 moves too large to check");

    p.Findings.clear();
    p.Moves.clear();
    p.CheckComplete = true;
    p.UncheckedMoves = 1;
    EXPECT_EQ(FigureLines(p).back(), "Safety check: no findings, 1 move too large to check");

    p.GenerationError = "Floating point division by zero";
    const std::vector<TListRow> failed = FindingRows(p, 10);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].Kind, TListRowKind::Unsafe);
    EXPECT_EQ(failed[0].Text, "Program incomplete: Floating point division by zero.");
    EXPECT_EQ(FigureLines(p).back(), "Safety check: program incomplete");
}

}  // namespace
}  // namespace cylgen
