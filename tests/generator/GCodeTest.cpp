/*
 * Runs the program generator from text inputs to finished lines and compares the output literally,
 * along with the notes that tell a user how an input was read. Lines go to a sink that is cleared
 * first, receives one line at a time and is told at the end that the program is finished; a
 * failing run skips that last call but keeps its lines. Many checks use fixed line positions, so
 * an optional line such as "(Boring)", a waypoint or a header moves what follows. The notes are
 * tested against the same generator, since they must agree with what it writes.
 */
#include "generator/CutPlan.h"
#include "generator/Errors.h"
#include "generator/GCode.h"
#include "tests/common/ListSink.h"
#include "tests/common/WorkedExample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cylgen;
using cylgen::test::TStringListSink;
using cylgen::test::WorkedExample;
using cylgen::test::WorkedExampleLines;

namespace {

// Returns the lines of a run that must succeed. An exception passes straight through to the
// caller, which the tests for failing inputs use.
std::vector<std::string> Generate(const TGCodeInputs& in, DecimalSeparator sep = U'.')
{
    TStringListSink sink;
    GenerateGCode(in, sink, sep);
    EXPECT_EQ(sink.FinishedCalls, 1);
    return sink.Lines;
}

std::string StripPrefix(const std::string& line)
{
    // Cuts up to and including the first space, so "N10 (Start" becomes "(Start". Without a space,
    // npos + 1 wraps to 0 and the line comes back whole.
    return line.substr(line.find(' ') + 1);
}

// A sink that records the order of the calls, to see Clear first and Finished last.
struct RecordingSink : TGCodeSink {
    std::vector<std::string> calls;
    // Only records the call and does not empty the list, so an entry made before the run stays
    // visible in front of it.
    void Clear() override { calls.push_back("Clear"); }
    void Add(std::string_view line) override { calls.push_back("Add " + std::string(line)); }
    void Finished() override { calls.push_back("Finished"); }
};

}  // namespace

TEST(InputReadingNotes, OneLinePerInputNotReadAsWrittenInReadingOrder)
{
    TGCodeInputs in;
    EXPECT_TRUE(InputReadingNotes(in, U'.').empty());
    EXPECT_TRUE(InputReadingNotes(in, U',').empty());  // the fallbacks' own texts, "1.0" with ",", are read as 1
    in.LineNumberIncrement = "-5";
    // With "." as the separator the comma is dropped as a stray character, so the digits close up
    // to 505.
    in.StartpointX = "50,5";
    // Expected to give no note: the sign is understood and "mm" is a unit after the number, so the
    // value read is the one shown.
    in.EndpointZ = "-30mm";
    in.Feedrate = "abc";
    in.FinishDOC = "";
    EXPECT_EQ(InputReadingNotes(in, U'.'), (std::vector<std::string>{
                                               "LineNumberIncrement \"-5\" is below 1; 1 is used",
                                               "StartpointX \"50,5\" is read as 505",
                                               "Feedrate \"abc\" is not a number; 1 is used",
                                               "FinishDOC \"\" is not a number; 0.05 is used",
                                           }));
    in = TGCodeInputs{};
    in.LineNumberIncrement = "ten";
    // The waypoint is switched off here, yet its unreadable text is still reported. With "," as
    // the separator, "0.5" is no number and the fallback 0 applies.
    in.WaypointZ = "0.5";
    EXPECT_EQ(InputReadingNotes(in, U','), (std::vector<std::string>{
                                               "LineNumberIncrement \"ten\" is not a whole number; 1 is used",
                                               "WaypointZ \"0.5\" is not a number; 0 is used",
                                           }));
}

TEST(GenerateGCode, WorkedExampleLineForLine)
{
    EXPECT_EQ(Generate(WorkedExample()), WorkedExampleLines);
}

TEST(GenerateGCode, WorkedExampleWithoutNumbering)
{
    auto in = WorkedExample();
    in.NumberLines = false;
    std::vector<std::string> expected;
    for (const auto& l : WorkedExampleLines)
        expected.push_back(StripPrefix(l));
    EXPECT_EQ(Generate(in), expected);
}

TEST(GenerateGCode, ClearsFirstAndSaysFinishedLast)
{
    RecordingSink sink;
    sink.calls.push_back("stale");
    GenerateGCode(WorkedExample(), sink, U'.');
    // The stale entry, one Clear, the 39 lines of the worked example and one Finished.
    ASSERT_EQ(sink.calls.size(), 1 + 1 + 39 + 1);
    EXPECT_EQ(sink.calls[1], "Clear");
    EXPECT_EQ(sink.calls[2], "Add N10 (Start Point X50.0000 Z0.0000)");
    EXPECT_EQ(sink.calls.back(), "Finished");
}

TEST(GenerateGCode, CommaSeparatorReadsTheInputsAndThePointWritesTheProgram)
{
    auto in = WorkedExample();
    in.RoughingDOC = "0,5";
    in.FinishDOC = "0,05";
    const auto lines = Generate(in, U',');
    EXPECT_EQ(lines, Generate(WorkedExample(), U'.'));  // the worked example, with "." in every number
    EXPECT_EQ(lines[3], "N40 (Depth of Cut    Roughing:0.50    Finish:0.05)");
    EXPECT_EQ(lines[30], "N310 G00 X48.0500 Z1.0000");
    // A "." typed under a comma separator is not a separator: "0.25" is unreadable and gives the fallback 0.5.
    in.RoughingDOC = "0.25";
    EXPECT_EQ(Generate(in, U',')[3], "N40 (Depth of Cut    Roughing:0.50    Finish:0.05)");
    // Any other separator: the same.
    in.StartpointX = "50\u066B5";
    EXPECT_EQ(Generate(in, U'\u066B')[0], "N10 (Start Point X50.5000 Z0.0000)");
}

// An increment that cannot be read or is below 1 counts as 1, and a leading "$" marks a
// hexadecimal number, so "$10" steps by 16.
TEST(GenerateGCode, BlockNumbering)
{
    struct Case {
        const char* increment;
        bool numbered;
        std::vector<std::string> firstPrefixes;
    };
    // Block numbers wrap as signed 32-bit values: 2 * 2147483647 = 4294967294 becomes -2, and
    // adding the increment once more gives 2147483645. With numbering off, the increment has no
    // effect.
    const Case cases[] = {
        {"abc", true, {"N1 ", "N2 ", "N3 "}},
        {"0", true, {"N1 ", "N2 ", "N3 "}},
        {"-5", true, {"N1 ", "N2 ", "N3 "}},
        {"", true, {"N1 ", "N2 ", "N3 "}},
        {"10", true, {"N10 ", "N20 ", "N30 "}},
        {"$10", true, {"N16 ", "N32 ", "N48 "}},
        {"2147483647", true, {"N2147483647 ", "N-2 ", "N2147483645 "}},
        {"10", false, {"(Start", "(End P", "(Clear"}},
    };
    for (const auto& c : cases) {
        auto in = WorkedExample();
        in.LineNumberIncrement = c.increment;
        in.NumberLines = c.numbered;
        const auto lines = Generate(in);
        for (std::size_t i = 0; i < c.firstPrefixes.size(); ++i)
            EXPECT_EQ(lines[i].substr(0, c.firstPrefixes[i].size()), c.firstPrefixes[i]) << c.increment;
    }
}

TEST(GenerateGCode, HeaderAndFooterBlocks)
{
    auto in = WorkedExample();
    in.Header = {"g54", "", "m03 s800"};
    in.Footer = {"m05 (spindle off)", "m30"};
    const auto lines = Generate(in);
    // The block goes between the four opening comments and the set-up comment. Its lines are put
    // in upper case, and an empty one still takes a number, which leaves "N70 " with its trailing
    // space.
    const std::vector<std::string> head(lines.begin() + 4, lines.begin() + 9);
    EXPECT_EQ(head, (std::vector<std::string>{"N50 (Header)", "N60 G54", "N70 ", "N80 M03 S800",
                                              "N90 (Set Absolute Units, Set Units, Set Diameter/Radius Mode, "
                                              "Set Feedrate Mode)"}));
    const std::vector<std::string> tail(lines.end() - 3, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"N440 (Footer)", "N450 M05 (SPINDLE OFF)", "N460 M30"}));
}

TEST(GenerateGCode, OneEmptyHeaderLineStillWritesTheBlock)
{
    auto in = WorkedExample();
    in.NumberLines = false;
    // The block depends on the number of header lines, not on their text, so a single empty line
    // is enough to write the title.
    in.Header = {""};
    const auto lines = Generate(in);
    EXPECT_EQ(lines[4], "(Header)");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "(Set Absolute Units, Set Units, Set Diameter/Radius Mode, Set Feedrate Mode)");
}

TEST(GenerateGCode, SetUpLineCodes)
{
    struct Case {
        int units, mode, feed;
        const char* line;
    };
    // 0 selects G21, G7 and G94. Both 1 and -1 select the other code of each pair, so a selection
    // of -1 is not an error. The line ends with a space.
    const Case cases[] = {
        {0, 0, 0, "G90 G21 G7 G94 "},
        {1, 1, 1, "G90 G20 G8 G95 "},
        {-1, -1, -1, "G90 G20 G8 G95 "},
        {0, 1, -1, "G90 G21 G8 G95 "},
    };
    for (const auto& c : cases) {
        auto in = WorkedExample();
        in.NumberLines = false;
        in.Units = c.units;
        in.MeasurementMode = c.mode;
        in.FeedRateMode = c.feed;
        EXPECT_EQ(Generate(in)[5], c.line);
    }
}

TEST(GenerateGCode, WaypointOnlyWhenChecked)
{
    auto in = WorkedExample();
    in.NumberLines = false;
    // The coordinates alone must change nothing: the first run has them filled in but the waypoint
    // unchecked, and index 6 still holds the approach comment.
    in.WaypointX = "60";
    in.WaypointZ = "20";
    auto lines = Generate(in);
    EXPECT_EQ(lines[6], "(Rapid Move to start point + X Clearance + Z Clearance)");
    in.Waypoint = true;
    lines = Generate(in);
    // The waypoint adds a comment and a move to the 39 lines, and both come before the approach to
    // the start point.
    EXPECT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[6], "(Rapid Move to waypoint to avoid work/tooling)");
    EXPECT_EQ(lines[7], "G00 X60.0000 Z20.0000");
    EXPECT_EQ(lines[8], "(Rapid Move to start point + X Clearance + Z Clearance)");
}

TEST(GenerateGCode, FeedWord)
{
    // The feed goes out with its sign and without padding zeros. Text that cannot be read gives
    // the fallback 1, while "1e-6" is a valid number too small for the decimals written and comes
    // out as F0.
    const std::pair<const char*, const char*> cases[] = {
        {"-2", "F-2"}, {"0.125", "F0.125"}, {"abc", "F1"}, {"", "F1"}, {"0.15", "F0.15"}, {"1e-6", "F0"},
    };
    for (const auto& [text, word] : cases) {
        auto in = WorkedExample();
        in.NumberLines = false;
        in.Feedrate = text;
        EXPECT_EQ(Generate(in)[8], word) << text;
    }
}

TEST(GenerateGCode, NegativeClearanceReadsAsItsAbsoluteValue)
{
    auto in = WorkedExample();
    in.NumberLines = false;
    // The minus sign is dropped on reading, so the approach stays outside the work at 50 + 2 = 52
    // rather than moving in to 48.
    in.ClearanceX = "-2";
    auto lines = Generate(in);
    EXPECT_EQ(lines[2], "(Clearances X2.00 Z1.00)");
    EXPECT_EQ(lines[7], "G00 X52.0000 Z1.0000");
    // Boring: the approach comes from inside, and the comment still shows the positive value.
    in.StartpointX = "20";
    in.EndpointX = "22";
    lines = Generate(in);
    EXPECT_EQ(lines[2], "(Clearances X2.00 Z1.00)");
    EXPECT_EQ(lines[4], "(Boring)");
    // The direction rules turn the clearance to -2 for boring, giving 20 - 2 = 18. The move sits
    // one index later than before because "(Boring)" was inserted.
    EXPECT_EQ(lines[8], "G00 X18.0000 Z1.0000");
}

TEST(GenerateGCode, DepthLine)
{
    auto in = WorkedExample();
    in.NumberLines = false;
    in.RoughingDOC = "0.125";
    in.FinishDOC = "0.1";
    // Two decimals are the minimum, not a limit: 0.1 is padded to 0.10, while 0.125 keeps its
    // third digit.
    EXPECT_EQ(Generate(in)[3], "(Depth of Cut    Roughing:0.125    Finish:0.10)");
}

TEST(GenerateGCode, BoringTowardsTailstockProgram)
{
    TGCodeInputs in;
    in.StartpointX = "20";
    in.EndpointX = "22";
    in.StartpointZ = "-30";
    in.EndpointZ = "0";
    in.ClearanceX = "1";
    in.ClearanceZ = "1";
    const auto lines = Generate(in);
    // The signed plan values are simply added. The approach is 20 - 1 = 19 and -30 - 1 = -31, the
    // cut ends at 0 - 0.05 = -0.05, and the retract goes to 0 - 0.05 - 1 = -1.05. The direction
    // comments add two lines, so the first pass starts at index 11 instead of 9.
    const std::vector<std::string> expected = {
        "(Start Point X20.0000 Z-30.0000)",
        "(End Point X22.0000 Z0.0000)",
        "(Clearances X1.00 Z1.00)",
        "(Depth of Cut    Roughing:0.50    Finish:0.05)",
        "(Boring)",
        "(Cutting towards tailstock)",
        "(Set Absolute Units, Set Units, Set Diameter/Radius Mode, Set Feedrate Mode)",
        "G90 G21 G7 G94 ",
        "(Rapid Move to start point + X Clearance + Z Clearance)",
        "G00 X19.0000 Z-31.0000",
        "F1",
        "(Roughing Loop 1 )",
        "G00 X20.0000 Z-31.0000",
        "G01 X20.0000 Z-0.0500",
        "G00 X19.0000 Z-1.0500",
        "G00 X19.0000 Z-31.0000",
    };
    // Stops the test before the range below could run past the end of a shorter program.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    // Without a footer, the last ten lines are the final roughing pass and the finishing cut, five
    // lines each.
    EXPECT_EQ(lines[lines.size() - 10], "(Roughing Loop 5 )");
    EXPECT_EQ(lines[lines.size() - 9], "G00 X21.9500 Z-31.0000");
    const std::vector<std::string> finish(lines.end() - 5, lines.end());
    // The finishing cut runs to the true end values 22 and 0, without allowances. It then faces
    // out to X19, the start X with its clearance, before the rapid move back.
    EXPECT_EQ(finish, (std::vector<std::string>{"(Finishing Cut)", "G00 X22.0000 Z-31.0000", "G01 X22.0000 Z0.0000",
                                                "G01 X19.0000 Z0.0000", "G00 X19.0000 Z-31.0000"}));
}

TEST(GenerateGCode, BoringTowardsChuckRetractUsesTheRadialAllowance)
{
    TGCodeInputs in;
    in.StartpointX = "20";
    in.EndpointX = "22";
    in.StartpointZ = "0";
    in.EndpointZ = "-30";
    const auto lines = Generate(in);
    EXPECT_EQ(lines[4], "(Boring)");
    EXPECT_EQ(lines[5], "(Set Absolute Units, Set Units, Set Diameter/Radius Mode, Set Feedrate Mode)");
    // The axial allowance stays positive towards the chuck, so the cut stops at -30 + 0.05 =
    // -29.95.
    EXPECT_EQ(lines[12], "G01 X20.0000 Z-29.9500");
    EXPECT_EQ(lines[13], "G00 X19.0000 Z-29.0500");  // EndZ + FinishX + ClearZ, not -28.95
}

// With a zero Z clearance towards the tailstock the axial allowance must still keep the roughing cuts short
// of the shoulder at EndZ.
TEST(GenerateGCode, TowardsTailstockWithZeroClearanceStopsShortOfTheShoulder)
{
    TGCodeInputs in;
    in.StartpointX = "50";
    in.EndpointX = "48";
    in.StartpointZ = "-30";
    in.EndpointZ = "0";
    in.ClearanceZ = "0";
    const auto lines = Generate(in);
    EXPECT_EQ(lines[4], "(Cutting towards tailstock)");
    EXPECT_EQ(lines[10], "(Roughing Loop 1 )");
    EXPECT_EQ(lines[11], "G00 X50.0000 Z-30.0000");
    EXPECT_EQ(lines[12], "G01 X50.0000 Z-0.0500");  // before EndZ 0, not beyond it
    EXPECT_EQ(lines[13], "G00 X51.0000 Z0.0500");   // retract: EndZ + FinishX + ClearZ
}

// A run that fails keeps the lines already sent, so the line count shows how far it got. The four
// opening comments, and the direction comments where they apply, are written before the passes are
// planned.
TEST(GenerateGCode, FailuresKeepTheLinesWrittenBefore)
{
    struct Case {
        const char *startX, *endX, *rough, *finish, *startZ, *endZ;
        std::string message;
        std::size_t lineCount;
        std::string lastLine;
    };
    // The first two cases differ in the distance left to cut: 1.95 / 0 is a division by zero,
    // while 0 / 0 is an invalid operation. In the 1e308 case the distance 2.7e308 is beyond a
    // double, but it exists only as an extended intermediate, so the pass limit answers. In the
    // last case the target 3.4e308 has to be stored, which overflows.
    const Case cases[] = {
        {"50", "48", "0", "0.05", "0", "-30", "Floating point division by zero", 4,
         "N40 (Depth of Cut    Roughing:0.00    Finish:0.05)"},
        {"10", "10", "0", "0", "0", "-30", "Invalid floating point operation", 4,
         "N40 (Depth of Cut    Roughing:0.00    Finish:0.00)"},
        {"20", "22", "-0", "0.05", "-30", "0", "Floating point division by zero", 6, "N60 (Cutting towards tailstock)"},
        {"1000", "0", "0.000001", "0", "0", "-30",
         "Too many roughing passes (more than 100000); increase the roughing depth of cut", 4,
         "N40 (Depth of Cut    Roughing:0.00    Finish:0.00)"},
        {"99999.5", "0", "1", "0", "0", "-30",
         "Too many roughing passes (more than 100000); increase the roughing depth of cut", 4,
         "N40 (Depth of Cut    Roughing:1.00    Finish:0.00)"},
        {"1e308", "-1.7e308", "1", "0", "0", "-30",
         "Too many roughing passes (more than 100000); increase the "
         "roughing depth of cut",
         4, "N40 (Depth of Cut    Roughing:1.00    Finish:0.00)"},
        {"1.7e308", "1.7e308", "1", "1.7e308", "0", "-30", "Floating point overflow", 4,
         "N40 (Depth of Cut    Roughing:1.00    Finish:1.7E308)"},
    };
    for (const auto& c : cases) {
        auto in = WorkedExample();
        in.StartpointX = c.startX;
        in.EndpointX = c.endX;
        in.RoughingDOC = c.rough;
        in.FinishDOC = c.finish;
        in.StartpointZ = c.startZ;
        in.EndpointZ = c.endZ;
        TStringListSink sink;
        try {
            GenerateGCode(in, sink, U'.');
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        // Finished stands for a complete program, so a sink may not be told so after a failure.
        EXPECT_EQ(sink.FinishedCalls, 0);
        ASSERT_EQ(sink.Lines.size(), c.lineCount) << c.message;
        EXPECT_EQ(sink.Lines.back(), c.lastLine);
    }
}

TEST(GenerateGCode, ErrorClasses)
{
    auto in = WorkedExample();
    in.RoughingDOC = "0";
    TStringListSink sink;
    EXPECT_THROW(GenerateGCode(in, sink, U'.'), EZeroDivide);
    // Start and target now coincide, since 48 + 0.05 gives the same double as 48.05, and the zero
    // depth makes it 0 / 0.
    in.StartpointX = "48.05";
    EXPECT_THROW(GenerateGCode(in, sink, U'.'), EInvalidOp);
    // A distance of 51.95 in steps of 0.0000001 asks for about 519 million passes.
    in.RoughingDOC = "0.0000001";
    in.StartpointX = "100";
    EXPECT_THROW(GenerateGCode(in, sink, U'.'), ETooManyPasses);
    // The next run starts clean.
    EXPECT_EQ(Generate(WorkedExample()), WorkedExampleLines);
}

TEST(GenerateGCode, LargestAllowedPassCountIsWrittenInFull)
{
    TGCodeInputs in;
    in.StartpointX = "100000";  // quotient 99999.8: 100000 regular passes, no room for the extra one
    in.EndpointX = "0.1";
    in.RoughingDOC = "1";
    in.FinishDOC = "0.1";
    in.StartpointZ = "0";
    in.EndpointZ = "-1";
    // The quotient is cut to 99999, which already means 100000 regular passes, and the remaining
    // 0.8 would need one more.
    EXPECT_THROW(Generate(in), ETooManyPasses);

    in.EndpointX = "1";  // quotient 99999: passes 1..100000, the last one on the allowance
    in.FinishDOC = "0";
    const auto lines = Generate(in);
    // Nine lines come before the passes, each pass writes five, and the finishing cut adds five
    // more.
    EXPECT_EQ(lines.size(), 9u + 5u * 100000u + 5u);
    EXPECT_EQ(lines[lines.size() - 10], "(Roughing Loop 100000 )");
    EXPECT_EQ(lines[lines.size() - 9], "G00 X1.0000 Z1.0000");
}

TEST(GenerateGCode, HugeNegativeQuotientWritesNoRegularPass)
{
    // The target is about 1e300, far on the other side of the start, so the quotient is near
    // -1e600 and the count stops at -2147483648.
    TGCodeInputs in;
    in.StartpointX = "0";
    in.EndpointX = "-1";
    in.FinishDOC = "1e300";
    in.RoughingDOC = "1e-300";
    const auto lines = Generate(in);
    // No regular pass, one extra pass, whose label is the saturated count + 2.
    EXPECT_EQ(lines[9], "(Roughing Loop -2147483646 )");
    // The finishing cut follows after a single block of five lines, which shows that just one pass
    // was written.
    EXPECT_EQ(lines[14], "(Finishing Cut)");
}

TEST(InputReadingNotes, MinusSignsOutsideAsciiAreMinusOtherDroppedCharactersAreTold)
{
    const std::string minus = "\xE2\x88\x92", fullwidth = "\xEF\xBC\x8D", enDash = "\xE2\x80\x93";
    const auto ascii = Generate(WorkedExample());
    // Both signs must act exactly like "-": no note appears and the program is identical. A sign
    // that was dropped would put the end at Z30 and reverse the cutting direction.
    for (const std::string& sign : {minus, fullwidth}) {
        auto in = WorkedExample();
        in.EndpointZ = sign + "30";
        EXPECT_TRUE(InputReadingNotes(in, U'.').empty()) << sign;
        EXPECT_EQ(Generate(in), ascii) << sign;  // "Z-30.0000", and no "(Cutting towards tailstock)"
    }
    auto in = WorkedExample();
    // The en dash is not taken as a minus, so the value turns positive. The note is what warns the
    // user of that.
    in.EndpointZ = enDash + "30";
    in.StartpointX = "50\xC2\xA0";  // a no-break space after the number
    // Once the dash is dropped nothing is left to read, so this input gets the fallback note
    // instead of a "read as" note.
    in.RoughingDOC = enDash;
    EXPECT_EQ(InputReadingNotes(in, U'.'), (std::vector<std::string>{
                                               "StartpointX \"50\xC2\xA0\" is read as 50",
                                               "EndpointZ \"" + enDash + "30\" is read as 30",
                                               "RoughingDOC \"" + enDash + "\" is not a number; 0.5 is used",
                                           }));
    EXPECT_EQ(Generate(in)[1], "N20 (End Point X48.0000 Z30.0000)");  // the reading itself is as it was
}

TEST(InputReadingNotes, BlockNumbersThatWrapAroundAreTold)
{
    struct Case {
        const char* name;
        const char* increment;
        bool numbered;
        std::vector<std::string> header;
        const char* roughing;
        // Counts lines from 1, while the sink's list is indexed from 0.
        std::int64_t wrappedLine;  // 0: none
    };
    // The worked example has 39 lines; 55063683 * 39 is the last block number below 2^31.
    const Case cases[] = {
        {"the issue's increment", "1000000000", true, {}, "0.5", 3},
        {"not numbered", "1000000000", false, {}, "0.5", 0},
        {"the largest increment", "2147483647", true, {}, "0.5", 2},
        {"last line just fits", "55063683", true, {}, "0.5", 0},
        {"last line just wraps", "55063684", true, {}, "0.5", 39},
        {"header lines count", "55063683", true, {"g54"}, "0.5", 40},
        {"a failed run numbers the lines it wrote", "600000000", true, {}, "0", 4},
        {"a failed run stops before", "536870911", true, {}, "0", 0},
        {"an ordinary increment", "10", true, {}, "0.5", 0},
    };
    for (const auto& c : cases) {
        auto in = WorkedExample();
        in.LineNumberIncrement = c.increment;
        in.NumberLines = c.numbered;
        in.Header = c.header;
        in.RoughingDOC = c.roughing;
        const auto notes = InputReadingNotes(in, U'.');
        // No note may appear when the numbers fit, when numbering is off, or when the run ends
        // before the line that would wrap.
        if (c.wrappedLine == 0) {
            EXPECT_TRUE(notes.empty()) << c.name;
            continue;
        }
        TStringListSink sink;
        // The zero-depth case throws here on purpose. The lines it wrote stay in the sink and are
        // what the note is compared with.
        try {
            GenerateGCode(in, sink, U'.');
        } catch (const Exception&) {
        }
        ASSERT_GE(sink.Lines.size(), static_cast<std::size_t>(c.wrappedLine)) << c.name;
        // The block number in the note is taken from the program actually written, so the
        // prediction and the generator cannot drift apart unnoticed.
        const std::string& line = sink.Lines[c.wrappedLine - 1];
        const std::string number = line.substr(0, line.find(' '));
        ASSERT_EQ(notes.size(), 1u) << c.name;
        EXPECT_EQ(notes[0], "LineNumberIncrement \"" + std::string(c.increment) +
                                "\" takes the block numbers past 2147483647; they wrap around from line " +
                                std::to_string(c.wrappedLine) + " on (" + number + ")")
            << c.name;
        // The line before is the last one below 2^31.
        EXPECT_EQ(number.substr(0, 2), "N-") << c.name;
        // Together with the check above, this pins the wrap to one place: this line is negative
        // and the one before it is not.
        if (c.wrappedLine > 1) {
            EXPECT_NE(sink.Lines[c.wrappedLine - 2].substr(0, 2), "N-") << c.name;
        }
    }
    auto in = WorkedExample();
    in.LineNumberIncrement = "1000000000";
    EXPECT_EQ(InputReadingNotes(in, U'.')[0],
              "LineNumberIncrement \"1000000000\" takes the block numbers past 2147483647; they wrap around from "
              "line 3 on (N-1294967296)");
}

// A note is due when the value read differs from what the text seems to say, even if reading it
// succeeded. Letters that belong to the number's notation, such as a leading "F" or a trailing
// unit, are no reason for one.
TEST(InputReadingNotes, ANumberReadOtherThanItShowsIsTold)
{
    struct Case {
        const char* text;
        DecimalSeparator sep;
        const char* note;  // after "Feedrate "<text>" "; empty: none
    };
    // Units are matched as a whole and in either case: "mm/rev" and "MM/MIN" pass, but
    // "mm/min/rev" is no unit and is reported although the value 0.2 is right. A blank around the
    // number is ignored, whereas a blank between digits joins them, so "2 5" becomes 25.
    const Case cases[] = {
        // Characters dropped from inside the number, or after it where they are no unit.
        {"2 5", U'.', "is read as 25"},
        {"1 000", U'.', "is read as 1000"},
        {"2.000f", U'.', "is read as 2"},
        {"12abc", U'.', "is read as 12"},
        {"0.2 mm/min/rev", U'.', "is read as 0.2"},
        {"2.0.5", U'.', "is not a number; 1 is used"},
        {"2.0.5", U',', "is not a number; 1 is used"},
        // The number the text shows: a word letter before it, a unit after it, blanks around it.
        {"2.5mm", U'.', ""},
        {"2,5 mm", U',', "is read as 25"},  // the comma goes with the letters, as it always has
        {"120 MM/MIN", U'.', ""},
        {"0.2mm/rev", U'.', ""},
        {"180 m/min", U'.', ""},
        {"800rpm", U'.', ""},
        {"F 0.2", U'.', ""},
        {"X-1.5", U'.', ""},
        {"  7  ", U'.', ""},
    };
    for (const auto& c : cases) {
        TGCodeInputs in;
        in.Feedrate = c.text;
        // The other inputs keep their default texts, which give no notes under either separator,
        // so a single note can only concern the feed rate.
        const auto notes = InputReadingNotes(in, c.sep);
        if (*c.note == '\0') {
            EXPECT_TRUE(notes.empty()) << c.text << ": " << (notes.empty() ? "" : notes[0]);
            continue;
        }
        ASSERT_EQ(notes.size(), 1u) << c.text;
        EXPECT_EQ(notes[0], "Feedrate \"" + std::string(c.text) + "\" " + c.note);
    }
}
