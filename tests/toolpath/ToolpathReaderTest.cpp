// Reading programs into moves and figures: tables of small programs, hand-edited and malformed ones included,
// read as the controller reads them and followed as it runs them.
#include "toolpath/Toolpath.h"

#include "tests/common/Checked.h"
#include "tests/common/Printers.h"
#include "tests/common/WorkedExample.h"
#include "toolpath/ProgramReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace cylgen {
namespace {

using test::Checked;
using test::Followed;

// "R z,x>z,x" or "F z,x>z,x" with the radius as x; "?" marks a move whose start was not known, "H>" one to the
// home position, "<H" one from it.
std::string Show(const TMove& m)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "%c%s%s%s %g,%g>%g,%g", m.Kind == TMoveKind::Rapid ? 'R' : 'F',
                  m.StartKnown ? "" : "?", m.ToHome ? "H>" : "", m.FromHome ? "<H" : "", m.From.Z, m.From.X, m.To.Z,
                  m.To.X);
    return buf;
}

std::vector<std::string> Moves(const TToolpath& p)
{
    std::vector<std::string> out;
    for (const auto& m : p.Moves)
        out.push_back(Show(m));
    return out;
}

// The lines (from 1) of the reader's findings: its "not checked" findings, and its notes.
std::vector<int> ReaderLines(const TToolpath& p, TSeverity severity)
{
    std::vector<int> out;
    for (const TFinding& f : p.Findings.Items())
        if (f.Source == TFindingSource::Reader && f.Severity == severity)
            out.push_back(f.Line + 1);
    return out;
}

struct ReadCase {
    const char* Name;
    std::string Program;
    DecimalSeparator Sep;
    std::vector<std::string> Moves;
    std::vector<int> NotChecked = {};  // the lines of the "not checked" findings
    std::vector<int> Notes = {};       // the lines of the reader's notes
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.Name << ": " << ::testing::PrintToString(c.Program) << " read with " << SeparatorText(c.Sep);
}

class ReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, MovesAndNotes)
{
    const ReadCase& c = GetParam();
    const TToolpath p = Followed(c.Program, c.Sep);
    EXPECT_EQ(Moves(p), c.Moves);
    EXPECT_EQ(ReaderLines(p, TSeverity::Unsafe), c.NotChecked);
    EXPECT_EQ(ReaderLines(p, TSeverity::Note), c.Notes);
}

const ReadCase kReadCases[] = {
    {"GeneratedLinesWithBlockNumbersAndComments",
     "N10 (Start Point X50.0000 Z0.0000)\nN60 G90 G21 G7 G94 \nN80 G00 X51.0000 Z1.0000\nN90 F1\n"
     "N110 G00 X50.0000 Z1.0000\nN120 G01 X50.0000 Z-29.9500\n",
     U'.',
     {"R? 1,25.5>1,25.5", "R 1,25.5>1,25", "F 1,25>-29.95,25"}},
    {"ModalFeedAndAxisWordsAlone",
     "G90 G21 G8 G94\nG0 X10 Z5\nG1 Z0 F2\nX8\nZ-3\nG00 X12\n",
     U'.',
     {"R? 5,10>5,10", "F 5,10>0,10", "F 0,10>0,8", "F 0,8>-3,8", "R -3,8>-3,12"}},
    {"LowerCaseBlanksAndTabs", "g7\ng0 x 20 z\t5\ng01 f 1 z 0\n", U'.', {"R? 5,10>5,10", "F 5,10>0,10"}},
    // Blanks inside a number are dropped, as the controller drops them: Z- 45 is Z-45, F1 0 is F10.
    {"BlanksInsideNumbers",
     "G8 G0 X10 Z1\nG1 F1 0 X 4 8 Z- 45\nG0 X49 Z-3 5\n",
     U'.',
     {"R? 1,10>1,10", "F 1,10>-45,48", "R -45,48>-35,49"}},
    // Signs, leading zeros, a point at either end.
    {"NumberForms",
     "G8 G00 X+005. Z.5\nG0 X0005.50 Z-.25\nG0 X--1 Z+-1\n",
     U'.',
     {"R? 0.5,5>0.5,5", "R 0.5,5>-0.25,5.5", "R -0.25,5.5>-1,1"}},
    {"CommentsHideWords",
     "G8 G0 X10 Z5 (X99 Z99)\nG1 F1 Z0 ; X77\nG1 X9 (unclosed Z88\n(G0 X1 Z1)\n",
     U'.',
     {"R? 5,10>5,10", "F 5,10>0,10", "F 0,10>0,9"}},
    // A code in a comment is no code: the X stays a radius.
    {"CodeInAComment", "(G7) G8 G0 X10 Z5\nG0 X20 (G7)\n", U'.', {"R? 5,10>5,10", "R 5,10>5,20"}},
    {"CommaSeparatorReadsCommaAndPoint",
     "G8\nG0 X12,5 Z1,0\nG1 F0,5 X12.25\n",
     U',',
     {"R? 1,12.5>1,12.5", "F 1,12.5>1,12.25"}},
    {"PointSeparatorLeavesCommaText", "G8\nG0 X12,5 Z1\n", U'.', {"R? 1,12>1,12"}},
    {"DiameterRadiusSwitch", "G7 G0 X20 Z0\nG8 X20\nG7 X20\n", U'.', {"R? 0,10>0,10", "R 0,10>0,20", "R 0,20>0,10"}},
    {"IncrementalMoves",
     "G8 G0 X10 Z5\nG91 G1 F1 Z-5\nX-1 Z-1\nG7 X-2\nG90 X4\n",
     U'.',
     {"R? 5,10>5,10", "F 5,10>0,10", "F 0,10>-1,9", "F -1,9>-1,8", "F -1,8>-1,2"}},
    // An incremental move from where the program has not put the tool goes where no one can tell; an increment
    // of 0 stays there.
    {"IncrementalFromAnUnknownPosition", "G8 G91 G0 X0 Z0\nG0 X-5\nG90 G0 X10 Z1\n", U'.', {"R? 1,10>1,10"}, {2}},
    {"UnitsChangeIsConvertedIntoTheFirstUnits", "G20 G8 G0 X1 Z0\nG21 G0 X50.8\n", U'.', {"R? 0,1>0,1", "R 0,1>0,2"}},
    {"MovesWaitUntilBothAxesAreKnown", "G8 G0 Z5\nG0 X3\nG1 F1 Z0\n", U'.', {"R? 5,3>5,3", "F 5,3>0,3"}},
    {"RadiusAssumedWithoutG7G8", "G0 X10 Z1\nG0 X8\n", U'.', {"R? 1,10>1,10", "R 1,10>1,8"}, {}, {1}},
    // The controller refuses these lines; the first word read counts for the picture.
    {"RepeatedAxisWordTheFirstIsRead", "G8 G0 X1 X2 Z0\n", U'.', {"R? 0,1>0,1"}},
    {"LetterWithoutNumber", "G8 G0 X Z1\nG0 X-- Z2\nG0 X3\n", U'.', {"R? 2,3>2,3"}},
    {"NegativeBlockNumber", "N-2 G8 G0 X1 Z1\n", U'.', {"R? 1,1>1,1"}},
    // "1E18" is the word X1 and the word E18, as the controller reads it.
    {"ExponentForm", "G8 G0 X1E18 Z0\n", U'.', {"R? 0,1>0,1"}},
    {"LongNumberIsReadWhole", "G8 G0 Z0 X" + std::string(70, '1') + "\n", U'.', {"R? 0,1.11111e+69>0,1.11111e+69"}},
    {"ArcIsNotFollowedButMovesTheTool",
     "G8 G0 X10 Z0\nG2 X12 Z-2 R2\nG0 X14\n",
     U'.',
     {"R? 0,10>0,10", "R -2,12>-2,14"},
     {2}},
    {"AxisWordsWithoutMotionModeAreRefused", "G8 X10 Z0\nG0 X11\n", U'.', {}},
    // G28 without axis words: both axes home; from there a move is judged from its end.
    {"HomeAndBack", "G8 G0 X10 Z0\nG28\nG0 X5\nZ2\n", U'.', {"R? 0,10>0,10", "RH> 0,10>0,10", "R?<H 2,5>2,5"}},
    {"HomeThroughAPoint",
     "G8 G0 X10 Z0\nG28 X12 Z3\nG0 X1 Z1\n",
     U'.',
     {"R? 0,10>0,10", "R 0,10>3,12", "RH> 3,12>3,12", "R?<H 1,1>1,1"}},
    {"OtherCoordinateSystemIsNotFollowed", "G8 G0 X10 Z0\nG55 G0 X5 Z1\n", U'.', {"R? 0,10>0,10"}, {2}},
    // A coordinate system chosen before the first move is the job's.
    {"CoordinateSystemBeforeTheFirstMoveIsTheJobs", "G55\nG8 G0 X10 Z0\nG0 X5\n", U'.', {"R? 0,10>0,10", "R 0,10>0,5"}},
    // G92 gives the present position the coordinates of its words: later moves shift, and are followed where
    // they go.
    {"G92ShiftsTheLaterMoves", "G8 G0 X10 Z0\nG92 X0 Z0\nG0 X1 Z1\n", U'.', {"R? 0,10>0,10", "R 0,10>1,11"}},
    {"G92BeforeTheFirstMoveSetsTheJob", "G8 G92 X0 Z0\nG0 X1 Z1\nG0 X2\n", U'.', {"R? 1,1>1,1", "R 1,1>1,2"}},
    {"G92Cleared", "G8 G0 X10 Z0\nG92 X0 Z0\nG92.1\nG0 X1 Z1\n", U'.', {"R? 0,10>0,10", "R 0,10>1,1"}},
    {"G92SuspendedAndRestored",
     "G8 G0 X10 Z0\nG92 X0 Z0\nG92.2\nG0 X1 Z1\nG92.3\nG0 X1 Z1\n",
     U'.',
     {"R? 0,10>0,10", "R 0,10>1,1", "R 1,1>1,11"}},
    // G92.3 of offsets the program never stored takes what the machine keeps: not followed.
    {"G92RestoredFromTheMachine", "G8 G0 X10 Z0\nG92.3\nG0 X1 Z1\n", U'.', {"R? 0,10>0,10"}, {3}},
    {"G52Shifts",
     "G8 G0 X10 Z0\nG52 Z-30\nG0 X1 Z1\nG52 Z0\nG0 Z2\n",
     U'.',
     {"R? 0,10>0,10", "R 0,10>-29,1", "R -29,1>2,1"}},
    // G10 L2 of two systems the program set itself: a switch between them is followed.
    {"G10OfBothSystemsAndASwitch",
     "G10 L2 P1 X0 Z0\nG10 L2 P2 X4 Z-30\nG54\nG8 G0 X10 Z0\nG55 G0 X1 Z1\n",
     U'.',
     {"R? 0,10>0,10", "R 0,10>-29,5"},
     {},
     {1}},
    {"G10L20ThenASwitch", "G8 G0 X10 Z0\nG10 L20 P2 X0 Z0\nG55 G0 X1 Z1\n", U'.', {"R? 0,10>0,10", "R 0,10>1,11"}},
    {"G53IsNotFollowed", "G8 G0 X10 Z0\nG53 G0 X1 Z1\nG0 X2 Z2\n", U'.', {"R? 0,10>0,10", "R? 2,2>2,2"}, {2}},
    {"ExpressionsAndParametersAreNotFollowed",
     "G8 G0 X10 Z0\nG0 X[4] Z1\n#1=3\nG0 X#1\nG0 Z2\nG0 X2\n",
     U'.',
     {"R? 0,10>0,10", "R? 2,2>2,2"},
     {2, 3, 4}},
    {"AFeedOfAnExpressionIsNotChecked", "G8 G0 X10 Z0\nG1 F[2*3] Z-1\n", U'.', {"R? 0,10>0,10", "F 0,10>-1,10"}, {2}},
    {"OWordsAreNotFollowed", "G8 G0 X10 Z0\nO100 CALL\nG0 X2 Z2\n", U'.', {"R? 0,10>0,10", "R? 2,2>2,2"}, {2}},
    {"FeedWithoutFeedRate", "G8 G0 X1 Z1\nG1 Z0\nF0 Z-1\n", U'.', {"R? 1,1>1,1", "F 1,1>0,1", "F 0,1>-1,1"}},
    {"UnknownWordsAndDelimitersIgnored",
     "%\n/G8 G0 X1 Z1 M03 S800 T0101 G54\nG40 G18 Q5 X2\n%\n",
     U'.',
     {"R? 1,1>1,1", "R 1,1>1,2"}},
    {"NothingAfterTheProgramsEnd", "G8 G0 X1 Z1\nM30\nG0 X2\n", U'.', {"R? 1,1>1,1"}},
    {"EmptyAndCommentOnly", "\n(nothing)\n;\n", U'.', {}},
    // A line ends at LF only: a CR is a blank.
    {"CarriageReturnIsABlank", "G8\rG0 X1 Z1\r\nG0 X2\r", U'.', {"R? 1,1>1,1", "R 1,1>1,2"}},
    {"NonAsciiOutsideComments", "G8 G0 X1 Z1 \xC3\xA4\n(\xC3\xA4)\n", U'.', {"R? 1,1>1,1"}},
};

INSTANTIATE_TEST_SUITE_P(Programs, ReadTable, ::testing::ValuesIn(kReadCases),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(ToolpathReader, LinesBlocksAndSectionsOfMoves)
{
    const TToolpath p =
        Followed("G90 G21 G7 G94 \n(Rapid Move to waypoint to avoid work/tooling)\nG00 X60.0000 Z20.0000\n"
                 "(Rapid Move to start point + X Clearance + Z Clearance)\nG00 X51.0000 Z1.0000\nF1\n"
                 "N100 (Roughing Loop 1 )\nN110 G00 X50.0000 Z1.0000\nN120 G01 X50.0000 Z-29.9500\n"
                 "(Roughing Loop 2 )\nG01 X49.0000 Z-29.9500\n(Finishing Cut)\nG01 X48 Z-30\n(Footer)\nG0 X70\n");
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
    const TToolpath p = Followed("G8 G94 G0 X10 Z5\nG1 F2 Z-5\nF5 X13 Z-1\nG0 X13 Z5\nX10\n", U'.');
    EXPECT_DOUBLE_EQ(p.Figures.FeedLength, 15.0);
    EXPECT_DOUBLE_EQ(p.Figures.RapidLength, 9.0);
    ASSERT_TRUE(p.Figures.CuttingMinutes.has_value());
    EXPECT_DOUBLE_EQ(*p.Figures.CuttingMinutes, 6.0);
    EXPECT_EQ(p.Figures.FeedMoves, 2u);
    EXPECT_EQ(p.Figures.RapidMoves, 3u);
}

TEST(ToolpathReader, NoCuttingTimeInFeedPerRevolutionOrWithoutFeed)
{
    EXPECT_FALSE(Followed("G8 G95 G0 X10 Z5\nG1 F0.1 Z0\n", U'.').Figures.CuttingMinutes);
    EXPECT_FALSE(Followed("G8 G94 G0 X10 Z5\nG1 F-2 Z0\n", U'.').Figures.CuttingMinutes);
    // No feed move at all: nothing to cut, no time.
    EXPECT_EQ(Followed("G8 G0 X10 Z5\n", U'.').Figures.CuttingMinutes, 0.0);
}

TEST(ToolpathReader, FeedAndLengthsFollowTheUnitsChange)
{
    // Stated in millimetres first, then a move of 1 in. LinuxCNC sets the feed before it changes the units, so
    // the F1 beside G20 is 1 mm/min (25.4 min for 25.4 mm, as rs274 runs it); Grbl reads it in the block's
    // new units, 1 in/min. A later change of units keeps the feed's speed.
    struct Case {
        TController Controller;
        double Feed, Minutes;
    };
    for (const Case c : {Case{TController::LinuxCnc, 1.0, 25.4 + 25.4}, Case{TController::Grbl, 25.4, 1.0 + 1.0}}) {
        SCOPED_TRACE(std::string(ProfileOf(c.Controller).Name));
        const TToolpath p = Followed("G21 G90 G94 G0 X0 Z0\nG20 G1 F1 Z-1\nG21 Z-50.8\nM30\n", U'.', c.Controller);
        EXPECT_FALSE(p.Inches);
        ASSERT_EQ(p.Moves.size(), 3u);
        EXPECT_DOUBLE_EQ(p.Moves[1].To.Z, -25.4);
        EXPECT_DOUBLE_EQ(p.Moves[1].Feed, c.Feed);
        EXPECT_DOUBLE_EQ(p.Moves[2].Feed, c.Feed);
        EXPECT_DOUBLE_EQ(*p.Figures.CuttingMinutes, c.Minutes);
    }
}

TEST(ToolpathReader, LineEndsReadAlike)
{
    const TToolpath a = Followed("G8 G0 X1 Z1\nG1 F1 Z0\nX0.5\n");
    const TToolpath b = Followed("G8 G0 X1 Z1\r\nG1 F1 Z0\r\nX0.5\r\n");
    EXPECT_EQ(Moves(a), Moves(b));
    EXPECT_EQ(a.LineCount, 3u);
    EXPECT_EQ(b.LineCount, 3u);
}

// Every line not followed is a finding; beyond the list's bound they are counted, and the program stays unsafe.
TEST(ToolpathReader, FindingsAreCappedAndCounted)
{
    std::string program = "G8 G0 X1 Z1\n";
    for (std::size_t i = 0; i < MaxFindings + 5; ++i)
        program += "G0 X[1]\n";
    const TToolpath p = Followed(program + "M30\n");
    EXPECT_EQ(p.Findings.Items().size(), MaxFindings);
    EXPECT_EQ(p.Findings.Dropped(), 6u);  // with the note that there is no stock
    EXPECT_TRUE(p.Unsafe());
    EXPECT_EQ(p.NotFollowed, MaxFindings + 5);
}

TEST(ToolpathReader, HostileTextReadsWithoutTrouble)
{
    // Long runs of what could trip a reader: open comments, letters, signs, digits, separators.
    const std::string runs[] = {std::string(200000, '('),       std::string(200000, 'X'),
                                std::string(200000, '-'),       "X" + std::string(200000, '9'),
                                "X" + std::string(200000, '.'), "X1" + std::string(200000, 'E'),
                                std::string(200000, '\0'),      std::string(200000, '\xff')};
    for (const auto& r : runs) {
        const TToolpath p = Followed(r, U',');
        EXPECT_TRUE(p.Moves.empty());
        EXPECT_EQ(p.LineCount, 1u);
        EXPECT_TRUE(p.Unsafe());
    }
}

// One format for every finding: the line (from 1) and its block number, how serious, what.
TEST(ToolpathReader, DescriptionsNameTheLine)
{
    const auto describe = [](TSeverity severity, TFindingKind kind, std::int32_t line, std::int64_t block,
                             std::string text) {
        return DescribeFinding(TFinding{TFindingSource::Safety, severity, kind, line, block, 3, std::move(text)});
    };
    EXPECT_EQ(describe(TSeverity::Unsafe, TFindingKind::RapidThroughMaterial, 12, 130, ""),
              "line 13 (N130): rapid move through material");
    EXPECT_EQ(describe(TSeverity::Unsafe, TFindingKind::FeedPastEndZ, 0, NoBlockNumber, ""),
              "line 1: feed move past the end Z");
    EXPECT_EQ(describe(TSeverity::Warning, TFindingKind::Text, 6, NoBlockNumber, "look"), "line 7: warning: look");
    EXPECT_EQ(describe(TSeverity::Note, TFindingKind::Text, 0, 5, "read so"), "line 1 (N5): note: read so");
    EXPECT_EQ(describe(TSeverity::Warning, TFindingKind::Text, NoLine, NoBlockNumber, "all of it"),
              "warning: all of it");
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
        EXPECT_EQ(Followed(program, U'.').Diameter, diameter) << program;
}

TEST(ToolpathReader, FigureLinesUseTheProgramsSeparatorAndUnits)
{
    TToolpath p = Followed("G20 G8 G94 G0 X1 Z0\nG1 F4 Z-1,5\n", U',');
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
        bool status;  // a finding about no line: "no stock given"
        int findings, notes;
        std::size_t dropped, maxRows;
        std::vector<std::string> rows;
    };
    const std::string notes = "Notes on text not read or not drawn:";
    const std::string status = "warning: no stock given: moves not checked against the stock";
    const Case cases[] = {
        {false, 0, 0, 0, 7, {"No findings"}},
        {true, 0, 0, 0, 7, {status}},
        {true, 0, 2, 0, 7, {status, notes, "line 1: n", "line 2: n"}},
        {false, 2, 1, 0, 4, {"line 1: f", "line 2: f", notes, "line 1: n"}},
        {false, 2, 1, 0, 3, {"line 1: f", "line 2: f", "... and 1 more"}},
        {false, 2, 2, 0, 4, {"line 1: f", "line 2: f", "... and 2 more"}},
        {false, 2, 2, 0, 5, {"line 1: f", "line 2: f", notes, "line 1: n", "line 2: n"}},
        {false, 2, 3, 0, 5, {"line 1: f", "line 2: f", notes, "line 1: n", "... and 2 more"}},
        {false, 0, 3, 5, 3, {notes, "line 1: n", "... and 7 more"}},
        {false, 0, 1, 5, 9, {notes, "line 1: n", "... and 5 more"}},
        {true, 1, 0, 0, 1, {"... and 2 more"}},
        {false, 1, 0, 0, 0, {"line 1: f"}},  // never fewer than one row
    };
    for (const Case& c : cases) {
        TToolpath p;
        if (c.status)
            p.Findings.Add({TFindingSource::Safety, TSeverity::Warning, TFindingKind::Text, NoLine, NoBlockNumber, -1,
                            "no stock given: moves not checked against the stock"});
        for (int i = 0; i < c.findings; ++i)
            p.Findings.Add(
                {TFindingSource::Safety, TSeverity::Unsafe, TFindingKind::FeedPastEndZ, i, NoBlockNumber, i, {}});
        for (int i = 0; i < c.notes; ++i)
            p.Findings.Add({TFindingSource::Reader, TSeverity::Note, TFindingKind::Text, i, NoBlockNumber, -1, "n"});
        for (std::size_t i = 0; i < c.dropped; ++i)
            p.Findings.Drop({TFindingSource::Reader, TSeverity::Note, TFindingKind::Text, 0, NoBlockNumber, -1, "n"});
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

// One list in the order of the lines: a refusal as unsafe as a flagged move, each on its line.
TEST(ToolpathReader, FindingRowsHoldEveryCheck)
{
    TToolpath p =
        Checked("G7 G0 X60 Z1\nG0 X40 Z-10 (through the stock)\nS12,5 F0\nM8 (\n", test::WorkedExample(), U',');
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
    p = Checked("G0 X60 Z1\nG1 X50 F0.2\nM30\n", test::WorkedExample(), U',');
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
    TCheckRequest request = RequestForInputs(in, U'.', TController::LinuxCnc);
    request.InputNotes = InputReadingNotes(in, U'.');
    const std::vector<TListRow> rows = FindingRows(BuildToolpath("G7 G0 X60 Z1\nM30\n", request), 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Kind, TListRowKind::Finding);
    EXPECT_EQ(rows[0].Line, NoLine);
    EXPECT_EQ(rows[0].Text, "warning: Feedrate \"abc\" is not a number; 1 is used");
}

// Each row says how serious it is and which line it is about; the summary never calls clean what was not
// checked, not followed or not generated.
TEST(ToolpathReader, RowsAndSummarySayWhatWasNotCheckedOrNotGenerated)
{
    TToolpath p;
    p.Stock = TStock{};
    p.CheckComplete = false;
    p.Findings.Add({TFindingSource::Safety, TSeverity::Unsafe, TFindingKind::Text, NoLine, NoBlockNumber, -1,
                    "3 moves too large to check"});
    p.Findings.Add({TFindingSource::Safety, TSeverity::Unsafe, TFindingKind::RapidThroughMaterial, 4, 50, 0, {}});
    p.Findings.Add({TFindingSource::Safety, TSeverity::Unsafe, TFindingKind::CheckStopped, 9, NoBlockNumber, 1, {}});
    p.Findings.Add({TFindingSource::Reader, TSeverity::Note, TFindingKind::Text, 2, NoBlockNumber, -1, "read so"});
    p.Findings.Sort();
    p.Moves.resize(2);
    p.Moves[0].Findings = static_cast<std::uint8_t>(TFindingKind::RapidThroughMaterial);
    p.Moves[1].Findings = static_cast<std::uint8_t>(TFindingKind::CheckStopped);
    p.UncheckedMoves = 3;

    std::vector<std::pair<int, std::int32_t>> seen;
    std::vector<std::string> texts;
    for (const TListRow& r : FindingRows(p, 10)) {
        seen.emplace_back(static_cast<int>(r.Kind), r.Line);
        texts.push_back(r.Text);
    }
    const std::vector<std::pair<int, std::int32_t>> expected = {
        {static_cast<int>(TListRowKind::Unsafe), NoLine},  // 3 moves too large to check
        {static_cast<int>(TListRowKind::Unsafe), 4},       // the rapid through material
        {static_cast<int>(TListRowKind::Unsafe), 9},       // the stopped check
        {static_cast<int>(TListRowKind::Heading), NoLine}, {static_cast<int>(TListRowKind::Note), 2},
    };
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "3 moves too large to check");
    EXPECT_EQ(texts[1], "line 5 (N50): rapid move through material");
    EXPECT_EQ(FigureLines(p).back(), "Safety check: 2 flagged moves, check stopped, 3 moves too large to check");

    p.Findings = TFindings{};
    p.Moves.clear();
    p.CheckComplete = true;
    p.UncheckedMoves = 1;
    EXPECT_EQ(FigureLines(p).back(), "Safety check: no findings, 1 move too large to check");
    p.UncheckedMoves = 0;
    p.NotFollowed = 2;
    EXPECT_EQ(FigureLines(p).back(), "Safety check: 2 lines not checked");

    p.GenerationError = "Floating point division by zero";
    const std::vector<TListRow> failed = FindingRows(p, 10);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].Kind, TListRowKind::Unsafe);
    EXPECT_EQ(failed[0].Text, "Program incomplete: Floating point division by zero.");
    EXPECT_EQ(FigureLines(p).back(), "Safety check: program incomplete");
}

}  // namespace
}  // namespace cylgen
