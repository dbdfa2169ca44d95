// The controller check's rules, each on a small program; the agreement with the interpreter itself is proven
// by test-toolpath-controller.
#include "toolpath/ControllerCheck.h"

#include "generator/GCode.h"
#include "tests/common/Checked.h"
#include "tests/common/WorkedExample.h"

#include <gtest/gtest.h>

#include <string>

namespace cylgen {
namespace {

using Kind = TSeverity;
using test::ControllerCheck;

// One row: a program and the first finding the check must report for it. A Line of -1 means no
// finding at all may come, and FirstKind and Message are then not read.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* Name;
    std::string Program;
    int Line;  // the line (from 1) of the first finding
    Kind FirstKind;
    // Searched for as plain text, so an empty string would match whatever the finding says.
    const char* Message;  // a part of its text
};

const std::string Start = "G90 G21 G7 G94\nS800 M3\n";

const Case kCases[] = {
    {"NoProgramEnd", Start + "G0 X10 Z1\n", 3, Kind::Unsafe,
     "no end (M2 or M30), which a controller refuses; add M30 to the footer"},
    {"NegativeBlockNumber", "N2147483647 G0 X1 Z1\nN-2 M30\n", 2, Kind::Unsafe, "block numbers ran past 2147483647"},
    {"ZeroFeed", Start + "F0\nG0 X10 Z1\nG1 Z-5\nM30\n", 5, Kind::Unsafe, "feed 0"},
    {"NoFeedAtAll", Start + "G0 X10 Z1\nG1 Z-5\nM30\n", 4, Kind::Unsafe, "no feed given before it"},
    {"NegativeFeed", Start + "F-2\nM30\n", 3, Kind::Unsafe, "negative feed \"F-2\""},
    {"FeedModeSetsTheFeedBack", Start + "F100\nG0 X10 Z1\nG95\nG1 Z-5\nM30\n", 6, Kind::Unsafe, "feed 0"},
    {"PerRevolutionWithoutSpeed", "G95 F0.1\nG0 X10 Z1\nG1 Z-5\nM30\n", 3, Kind::Unsafe,
     "add e.g. S800 M3 to the header"},
    {"PerRevolutionWithSpeed", "G95 S800 M3 F0.1\nG0 X10 Z1\nG1 Z-5\nM30\n", -1, Kind::Unsafe, ""},
    {"DecimalComma", Start + "G0 X12,5 Z1\nM30\n", 3, Kind::Unsafe,
     "decimal comma in \"X12,5\": a controller reads only \".\" as the decimal point; write \"X12.5\""},
    {"ExponentForm", Start + "G0 X1E18 Z1\nM30\n", 3, Kind::Unsafe, "number in exponent form \"X1E18\""},
    {"OutsideAscii",
     Start + "\xC3\x9C"
             "BER\nM30\n",
     3, Kind::Unsafe, "character \"\xC3\x9C\" outside a comment"},
    {"OutsideAsciiInAComment",
     Start + "(\xC3\x9C"
             "BER)\nM30\n",
     -1, Kind::Unsafe, ""},
    {"ControlCharacter", Start + "M8 \x01\nM30\n", 3, Kind::Unsafe, "control character (code 1)"},
    {"TabAndFormFeedAreBlanks", Start + "M8\t\f\nM30\n", -1, Kind::Unsafe, ""},
    {"LineTooLong", Start + "(" + std::string(251, 'x') + ")\nM30\n", 3, Kind::Unsafe, "254 bytes"},
    {"LongestLine", Start + "(" + std::string(250, 'x') + ")\nM30\n", -1, Kind::Unsafe, ""},
    {"BlockNumberAfterAWord", Start + "N10 N5 G54\nM30\n", 3, Kind::Unsafe, "takes N only at the start of a line"},
    {"UnknownGCode", Start + "G12\nM30\n", 3, Kind::Unsafe, "\"G12\" is no G code"},
    // The number forms the controller refuses: a point alone, two points.
    {"PointAlone", Start + "G0 X. Z1\nM30\n", 3, Kind::Unsafe, "word \"X.\" without a number"},
    {"TwoPoints", Start + "G0 X1.2.3 Z1\nM30\n", 3, Kind::Unsafe, "number \"X1.2.3\" with two decimal points"},
    // And those it takes: signs, a point at either end, leading zeros, blanks inside.
    {"NumberForms", Start + "G0 X+.5 Z-0005.\nG0 X--1 Z1 0\nM30\n", -1, Kind::Unsafe, ""},
    {"TwoCodesOfOneGroup", Start + "G0 G1 X1\nM30\n", 3, Kind::Unsafe, "G0 and G1 in one block"},
    {"AxisWithoutMotion", Start + "X10 Z5\nM30\n", 3, Kind::Unsafe, "put G0 or G1 before them"},
    {"UnclosedComment", Start + "(tool 1\nM30\n", 3, Kind::Unsafe, "add \")\""},
    {"PercentPair", "%\n" + Start + "G0 X1 Z1\n%\n", -1, Kind::Unsafe, ""},
    {"PercentWithoutItsPair", "%\n" + Start + "G0 X1 Z1\n", 4, Kind::Unsafe, "no closing \"%\" line"},
    {"PercentInsideTheProgram", Start + "%\nM30\n", 3, Kind::Unsafe, "\"%\" stands only on a line of its own"},
    {"Empty", "", 1, Kind::Unsafe, "empty"},
    {"SpindleNotStarted", "G90 G21 G7 G94 F100\nG0 X10 Z1\nG1 Z-5\nM30\n", 3, Kind::Warning, "spindle not started"},
    {"LinesAfterTheEnd", Start + "M30\nG0 X1\n", 4, Kind::Warning, "ends with M30 on line 3"},
    // The move follower says that an expression is not checked; the controller runs the line.
    {"ExpressionsAreTheFollowersToJudge", Start + "G0 X[1+1] Z1\nM30\n", -1, Kind::Unsafe, ""},
};

class ControllerCheckRule : public ::testing::TestWithParam<Case> {};

TEST_P(ControllerCheckRule, FindsWhatTheControllerRefuses)
{
    const Case& c = GetParam();
    const test::ControllerVerdict r = ControllerCheck(c.Program);
    // Leaves before the checks below, which need a first finding. The message may call front()
    // because gtest evaluates it only when the expectation fails, that is, when the list is not
    // empty.
    if (c.Line < 0) {
        EXPECT_FALSE(r.Refused());
        EXPECT_TRUE(r.Findings.empty()) << DescribeFinding(r.Findings.front());
        return;
    }
    // ASSERT rather than EXPECT: it ends the test here, before front() is called on an empty list.
    ASSERT_FALSE(r.Findings.empty());
    const TFinding& f = r.Findings.front();
    // The check counts lines from 0, the table from 1.
    EXPECT_EQ(f.Line + 1, c.Line) << f.Text;
    EXPECT_EQ(f.Severity, c.FirstKind) << f.Text;
    EXPECT_NE(f.Text.find(c.Message), std::string::npos) << f.Text;
    // Holds only while a row that starts with a warning has no unsafe finding further down; such a
    // row would fail here.
    EXPECT_EQ(r.Refused(), c.FirstKind == Kind::Unsafe);
    if (r.Refused()) {
        EXPECT_EQ(r.FirstRefusedLine + 1, c.Line);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ControllerCheckRule, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(ControllerCheck, SavedLinesCountTheirCarriageReturn)
{
    // 252 bytes and LF fit; with CR LF, as the window saves the program, the same line does not.
    const std::string program = "G0 X1\n(" + std::string(250, 'x') + ")\nM30\n";
    EXPECT_FALSE(ControllerCheck(program).Refused());
    // Counted from 0, so 1 is the long comment on the second line.
    EXPECT_EQ(ControllerCheck(program, TLineEnds::CrLf).FirstRefusedLine, 1);
    std::string saved = program;
    // After the insertion the line feed stands at at + 1, so the search goes on from at + 2;
    // starting one earlier would find the same line feed forever.
    for (std::size_t at = saved.find('\n'); at != std::string::npos; at = saved.find('\n', at + 2))
        saved.insert(at, "\r");
    EXPECT_EQ(ControllerCheck(saved).FirstRefusedLine, 1);
    EXPECT_EQ(ControllerCheck(saved, TLineEnds::CrLf).FirstRefusedLine, 1);
}

TEST(ControllerCheck, TheWorkedExampleNeedsOnlyAnEnd)
{
    std::string text;
    for (const auto& line : test::WorkedExampleLines)
        text += line + "\r\n";
    const test::ControllerVerdict bare = ControllerCheck(text);
    // Must stop the test on a mismatch, since both entries are indexed below.
    ASSERT_EQ(bare.Findings.size(), 2u);
    // Compares the whole text, with the line counted from 1, the block number where there is one,
    // and the "warning:" label.
    EXPECT_EQ(
        DescribeFinding(bare.Findings[0]),
        "line 12 (N120): warning: feed move with the spindle not started (no M3 or M4 before it); add e.g. S800 M3 "
        "to the header");
    EXPECT_EQ(DescribeFinding(bare.Findings[1]),
              "line 39: the program has no end (M2 or M30), which a controller refuses; add M30 to the footer");

    TGCodeInputs in = test::WorkedExample();
    // The spindle start here answers the first finding above, and the m30 in the footer the
    // second.
    in.Header = {"t1 m6", "s800 m3"};
    in.Footer = {"m5", "m30"};
    // Without this the bare program would stay in front of the new one.
    text.clear();
    for (const auto& line : test::ProgramLines(in, U'.'))
        text += line + "\r\n";
    EXPECT_TRUE(ControllerCheck(text).Findings.empty());
}

TEST(ControllerCheck, TellsARepeatedFindingOnce)
{
    const test::ControllerVerdict r = ControllerCheck("G0 X10 Z1\nG1 Z-1\nG1 Z-2\nF0\nG1 Z-3\nF-1\nG1 Z-4\nM30\n");
    std::vector<std::int32_t> lines;
    for (const auto& f : r.Findings)
        lines.push_back(f.Line);
    // No feed given on lines 2 and 3 alike; feed 0 on line 5; F-1 refused on line 6, so feed 0 on line 7.
    EXPECT_EQ(lines, (std::vector<std::int32_t>{1, 4, 5, 6}));
}

TEST(ControllerCheck, ListsEveryLineButKeepsItsListBounded)
{
    std::string program;
    // The two codes alternate so that no line repeats the finding of the line before it, which
    // would be told only once.
    for (int k = 0; k < 3000; ++k)
        program += k % 2 == 0 ? "G12\n" : "G13\n";
    const test::ControllerVerdict r = ControllerCheck(program);
    EXPECT_EQ(r.FirstRefusedLine, 0);
    EXPECT_EQ(r.Findings.size(), MaxControllerFindings);
    // Kept and dropped findings add up to 3001: one for each of the 3000 lines and one more.
    EXPECT_EQ(r.Dropped, 3001 - MaxControllerFindings);  // and the missing end
}

}  // namespace
}  // namespace cylgen
