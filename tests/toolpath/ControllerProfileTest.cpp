// The controller profiles: what each writes over a seeded spread of jobs, the jobs each refuses, and the check's
// own rules of each controller, every case with the rule it follows. The fanuc programs' moves are proven
// against the interpreter in test-toolpath-rs274.
#include "toolpath/ControllerProfile.h"

#include "generator/Errors.h"
#include "generator/GCode.h"
#include "tests/common/Checked.h"
#include "tests/common/ListSink.h"
#include "tests/common/Printers.h"
#include "tests/common/SeededJobs.h"
#include "tests/common/WorkedExample.h"
#include "toolpath/Toolpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace cylgen {
namespace {

using namespace test;
using Kind = TSeverity;

std::vector<std::string> Lines(const TGCodeInputs& in, TController controller)
{
    TStringListSink sink;
    GenerateGCode(in, sink, U'.', ProfileOf(controller).Dialect);
    return sink.Lines;
}

std::string Text(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

// The line without its comments.
std::string Words(const std::string& line)
{
    static const std::regex comment(R"(\([^)]*\))");
    return std::regex_replace(line, comment, "");
}

TEST(ControllerProfiles, NamesAndTheDefault)
{
    EXPECT_EQ(ControllerNameList(), "linuxcnc, fanuc, grblhal, grbl");
    EXPECT_EQ(ControllerProfiles().front().Id, TController::LinuxCnc);
    for (const TControllerProfile& p : ControllerProfiles()) {
        ASSERT_EQ(FindControllerProfile(p.Name), &p);
        EXPECT_EQ(&ProfileOf(p.Id), &p);
    }
    EXPECT_EQ(FindControllerProfile("Fanuc"), nullptr);
    EXPECT_EQ(FindControllerProfile(""), nullptr);
}

// LinuxCNC and grblHAL write, through the one code path, exactly the program of the default dialect.
TEST(ControllerProfiles, LinuxCncAndGrblHalWriteTheDefaultProgram)
{
    SeededJobs jobs(17);
    for (int i = 0; i < 300; ++i) {
        const TGCodeInputs in = jobs.Next();
        TStringListSink plain;
        GenerateGCode(in, plain, U'.');
        EXPECT_EQ(Lines(in, TController::LinuxCnc), plain.Lines) << ::testing::PrintToString(in);
        EXPECT_EQ(Lines(in, TController::GrblHal), plain.Lines) << ::testing::PrintToString(in);
    }
    EXPECT_EQ(Lines(WorkedExample(), TController::LinuxCnc), WorkedExampleLines);
}

// Over the spread: no word a Fanuc-style lathe reads otherwise, the chosen feed-mode word, the profile's
// decimals in every number, block numbers 1 to 99999, "%" first and last; the check refuses nothing and the
// reader finds the LinuxCNC program's moves, each within half a unit of the last written digit.
TEST(ControllerProfiles, FanucProgramsOverASeededSpread)
{
    static const std::regex forbidden(R"(G0*(90|91|94|95|7|8)(?![0-9.]))");
    static const std::regex number(R"(([XZF])(-?[0-9]+)\.([0-9]+))");
    static const std::regex blockNumber(R"(^N([0-9]+) )");
    SeededJobs jobs(20261216);
    int written = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        const TGCodeInputs in = jobs.Next();
        SCOPED_TRACE(::testing::PrintToString(in));
        TStringListSink sink;
        if (in.MeasurementMode != 0) {
            EXPECT_THROW(GenerateGCode(in, sink, U'.', ProfileOf(TController::Fanuc).Dialect), EProgramRefused);
            EXPECT_TRUE(sink.Lines.empty());
            ++refused;
            continue;
        }
        GenerateGCode(in, sink, U'.', ProfileOf(TController::Fanuc).Dialect);
        ++written;
        const std::vector<std::string>& lines = sink.Lines;
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), "%");
        EXPECT_EQ(lines.back(), "%");
        const std::string modal =
            std::string("G18 ") + (in.Units == 0 ? "G21 " : "G20 ") + (in.FeedRateMode == 0 ? "G98" : "G99");
        int modalLines = 0;
        const int decimals = in.Units == 0 ? 3 : 4;
        for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
            const std::string& line = lines[k];
            const std::string words = Words(line);
            ASSERT_FALSE(std::regex_search(words, forbidden)) << line;
            EXPECT_EQ(words.find(in.FeedRateMode == 0 ? "G99" : "G98"), std::string::npos) << line;
            modalLines += words.ends_with(modal);
            std::smatch m;
            if (in.NumberLines) {
                ASSERT_TRUE(std::regex_search(line, m, blockNumber)) << line;
                const long n = std::stol(m[1]);
                EXPECT_TRUE(n >= 1 && n <= 99999) << line;
            }
            // Every number has the profile's decimals: a coordinate word all of them, a feed and the numbers of
            // the comments two or more.
            for (const std::string* text : {&words, &line})
                for (auto it = std::sregex_iterator(text->begin(), text->end(), number); it != std::sregex_iterator();
                     ++it) {
                    const std::size_t digits = (*it)[3].length();
                    if (text == &words && (*it)[1] != "F")
                        EXPECT_EQ(digits, std::size_t(decimals)) << line;
                    else
                        EXPECT_TRUE(digits >= 2 && digits <= std::size_t(decimals)) << line;
                }
        }
        EXPECT_EQ(modalLines, 1);

        const std::string text = Text(lines);
        const ControllerVerdict report = ControllerCheck(text, TLineEnds::CrLf, TController::Fanuc);
        EXPECT_TRUE(report.Findings.empty()) << DescribeFinding(report.Findings.front());

        TStringListSink plain;
        GenerateGCode(in, plain, U'.');
        const TToolpath mine = Followed(text, U'.', TController::Fanuc);
        const TToolpath theirs = Followed(SavedText(plain.Lines));
        ASSERT_EQ(mine.Moves.size(), theirs.Moves.size());
        const double half = in.Units == 0 ? 0.0005 : 0.00005;  // X in radius: half of a diameter's half unit
        for (std::size_t k = 0; k < mine.Moves.size(); ++k) {
            const TMove &a = mine.Moves[k], &b = theirs.Moves[k];
            ASSERT_EQ(a.Kind, b.Kind);
            EXPECT_NEAR(a.To.X, b.To.X, half / 2 + 1e-9);
            EXPECT_NEAR(a.To.Z, b.To.Z, half + 1e-9);
            EXPECT_NEAR(a.Feed, b.Feed, half + 1e-9);
            EXPECT_EQ(a.FeedPerRev, b.FeedPerRev);
            EXPECT_EQ(a.Section, b.Section);
        }
    }
    EXPECT_GT(written, 2000);
    EXPECT_GT(refused, 500);
}

// Grbl 1.1: the program without G7/G8, and the jobs it has no words for refused with what to change.
TEST(ControllerProfiles, GrblWritesRadiusAndFeedPerMinuteOnly)
{
    TGCodeInputs in = WorkedExample();
    in.NumberLines = false;
    in.MeasurementMode = 1;
    in.FeedRateMode = 0;
    const std::vector<std::string> lines = Lines(in, TController::Grbl);
    const std::vector<std::string> plain = [&] {
        TStringListSink sink;
        GenerateGCode(in, sink, U'.');
        return sink.Lines;
    }();
    ASSERT_EQ(lines.size(), plain.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (plain[k].starts_with("(Set ")) {
            continue;
        } else if (plain[k].find("G90 G2") == std::string::npos) {
            EXPECT_EQ(lines[k], plain[k]);
            continue;
        }
        EXPECT_EQ(lines[k - 1], "(Set Absolute Units, Set Units, Set Feedrate Mode)");
        EXPECT_EQ(lines[k], "G90 G21 G94 ");
    }

    const struct {
        int MeasurementMode, FeedRateMode;
        const char* Message;
    } refusals[] = {
        {0, 0, "Grbl 1.1 has no diameter mode (G7): choose Radius and give X as a radius"},
        {1, 1, "Grbl 1.1 has no feed per revolution (G95): choose Units Per Minute"},
    };
    for (const auto& r : refusals) {
        in.MeasurementMode = r.MeasurementMode;
        in.FeedRateMode = r.FeedRateMode;
        TStringListSink sink;
        try {
            GenerateGCode(in, sink, U'.', ProfileOf(TController::Grbl).Dialect);
            ADD_FAILURE() << r.Message;
        } catch (const EProgramRefused& e) {
            EXPECT_EQ(std::string(e.what()), r.Message);
        }
        EXPECT_TRUE(sink.Lines.empty());
    }
}

TEST(ControllerProfiles, FanucRefusesRadiusAndBlockNumbersPast99999)
{
    TGCodeInputs in = WorkedExample();
    const auto refusal = [&] {
        TStringListSink sink;
        try {
            GenerateGCode(in, sink, U'.', ProfileOf(TController::Fanuc).Dialect);
        } catch (const EProgramRefused& e) {
            EXPECT_TRUE(sink.Lines.empty());
            return std::string(e.what());
        }
        return std::string();
    };
    in.MeasurementMode = 1;
    EXPECT_EQ(refusal(), "Fanuc-style lathes take X as a diameter: choose Diameter");
    in.MeasurementMode = 0;
    in.NumberLines = true;
    const std::size_t lines = Lines(in, TController::Fanuc).size() - 2;  // the numbered ones
    in.LineNumberIncrement = std::to_string(99999 / lines);
    EXPECT_EQ(refusal(), "");
    EXPECT_TRUE(Lines(in, TController::Fanuc)[lines].starts_with("N" + std::to_string(99999 / lines * lines) + " "));
    in.LineNumberIncrement = std::to_string(99999 / lines + 1);
    EXPECT_EQ(refusal(), "the block numbers would pass N99999, the largest the controller takes (" +
                             std::to_string(lines) + " numbered lines); choose a Line Number Increment of at most " +
                             std::to_string(99999 / lines) + " or turn Number Code Blocks off");
    in.LineNumberIncrement = "100000";
    EXPECT_NE(refusal().find("turn Number Code Blocks off"), std::string::npos);
}

// The check's own rules of each controller: the first finding of a small program, and the rule it follows.
struct RuleCase {
    const char* Rule;  // what the controller's reader or parser does, and where that is
    TController Controller;
    std::string Program;
    int Line;  // from 1; -1: no finding
    Kind FirstKind;
    const char* Message;
};

const std::string Lathe = "G18 G21 G98\nS800 M3\n";
const std::string Plain = "G90 G21 G94\nS800 M3\n";

const RuleCase kRuleCases[] = {
    // Fanuc-style lathe, G-code system A.
    {"G90 is the turning cycle", TController::Fanuc, Lathe + "G90 X10. Z-5. F0.2\nM30\n", 3, Kind::Unsafe,
     "G90 is the outside/inside turning cycle"},
    {"G94 is the facing cycle", TController::Fanuc, Lathe + "G94\nM30\n", 3, Kind::Unsafe, "write G98"},
    {"G95 is no feed word", TController::Fanuc, Lathe + "G95\nM30\n", 3, Kind::Unsafe, "write G99"},
    {"G91 is not in system A", TController::Fanuc, Lathe + "G91\nM30\n", 3, Kind::Unsafe, "U and W"},
    {"G7 is no diameter word", TController::Fanuc, Lathe + "G7\nM30\n", 3, Kind::Unsafe, "X is a diameter"},
    {"G99 is feed per revolution: needs S", TController::Fanuc, "G18 G21 G99 F0.2\nG0 X10. Z1.\nG1 Z-5.\nM30\n", 3,
     Kind::Unsafe, "no spindle speed"},
    {"G98 keeps the feed", TController::Fanuc, Lathe + "F100.\nG98\nG0 X10. Z1.\nG1 Z-5.\nM30\n", -1, Kind::Unsafe, ""},
    {"M6 is no tool change", TController::Fanuc, Lathe + "T0101 M6\nM30\n", 3, Kind::Warning, "e.g. T0101"},
    {"T word names tool and offset", TController::Fanuc, Lathe + "T1\nM30\n", 3, Kind::Warning, "T0101"},
    {"T0101 is right", TController::Fanuc, Lathe + "T0101\nT101\nM30\n", -1, Kind::Unsafe, ""},
    {"a length without a point", TController::Fanuc, Lathe + "G0 X10 Z1.\nM30\n", 3, Kind::Warning,
     "\"X10\" without a decimal point"},
    {"G96 wants a G50 S limit", TController::Fanuc, Lathe + "G96 S180\nM30\n", 3, Kind::Warning, "G50 S2500"},
    {"G50 S limits G96", TController::Fanuc, Lathe + "G50 S2500\nG96 S180\nM30\n", -1, Kind::Unsafe, ""},
    {"G50 sets the coordinates", TController::Fanuc, Lathe + "G50 X100. Z50.\nM30\n", -1, Kind::Unsafe, ""},
    {"U and W are incremental axes", TController::Fanuc, Lathe + "F100.\nG0 X10. Z1.\nG1 W-5.\nU2.\nM30\n", -1,
     Kind::Unsafe, ""},
    {"block numbers 1 to 99999", TController::Fanuc, "N100000 G18\nM30\n", 1, Kind::Unsafe,
     "takes block numbers 1 to 99999"},
    {"no N0", TController::Fanuc, "N0 G18\nM30\n", 1, Kind::Unsafe, "takes block numbers 1 to 99999"},
    {"% lines delimit", TController::Fanuc, "%\n" + Lathe + "M30\n%\n", -1, Kind::Unsafe, ""},
    // Grbl 1.1: gcode.c refuses what it has no case for, protocol.c keeps at most 79 characters of a line
    // without blanks and comments, serial.c acts on "!", "~" and "?" wherever they stand.
    {"gcode.c: no G7", TController::Grbl, Plain + "G7\nM30\n", 3, Kind::Unsafe, "Grbl 1.1 has no lathe mode"},
    {"gcode.c: no G8", TController::Grbl, Plain + "G8\nM30\n", 3, Kind::Unsafe, "Grbl 1.1 has no lathe mode"},
    {"gcode.c: no G95", TController::Grbl, Plain + "G95\nM30\n", 3, Kind::Unsafe, "use feed per minute (G94)"},
    {"gcode.c: no M6", TController::Grbl, Plain + "T1 M6\nM30\n", 3, Kind::Unsafe, "at an M0 pause"},
    {"gcode.c: no G96", TController::Grbl, Plain + "G96 S100\nM30\n", 3, Kind::Unsafe,
     "\"G96\" is no G code Grbl 1.1 knows"},
    {"gcode.c: no M19", TController::Grbl, Plain + "M19\nM30\n", 3, Kind::Unsafe, "\"M19\" is no M code Grbl 1.1"},
    {"serial.c: ? in a comment", TController::Grbl, Plain + "(TOOL 1?)\nM30\n", 3, Kind::Unsafe,
     "\"?\" in the line: Grbl 1.1 acts on it wherever it stands, comments included (status report)"},
    {"serial.c: ! is feed hold", TController::Grbl, Plain + "(STOP!)\nM30\n", 3, Kind::Unsafe, "(feed hold)"},
    {"serial.c: ~ is cycle start", TController::Grbl, Plain + "(A~B)\nM30\n", 3, Kind::Unsafe, "(cycle start)"},
    {"protocol.c: 79 characters kept", TController::Grbl,
     Plain + "G0X" + std::string(76, '1') + " (a long comment does not count)\nM30\n", -1, Kind::Unsafe, ""},
    {"protocol.c: the 80th overflows", TController::Grbl, Plain + "G0X" + std::string(77, '1') + "\nM30\n", 3,
     Kind::Unsafe, "line of 80 characters without its blanks and comments"},
    {"protocol.c: no % feature", TController::Grbl, "%\n" + Plain + "M30\n%\n", 1, Kind::Unsafe,
     "\"%\" line, which Grbl 1.1 refuses"},
    {"gcode.c: largest line number", TController::Grbl, "N10000001 G90\nM30\n", 1, Kind::Unsafe,
     "takes block numbers 0 to 10000000"},
    {"the program as written", TController::Grbl, Plain + "F100\nG0 X10 Z1\nG1 Z-5\nM5\nM30\n", -1, Kind::Unsafe, ""},
    // serial.c hands no byte from 0x80 up to the parser and acts on 0x84 (safety door) and the overrides: a
    // header "(aussen)" with an umlaut is written upper-cased, and the second byte of its capital is 0x84.
    {"serial.c: the safety door in a capital", TController::Grbl, Plain + "(\xC3\x84USSEN)\nM30\n", 3, Kind::Unsafe,
     "byte 0x84 of \"\xC3\x84\" in the line: Grbl 1.1 acts on it wherever it stands, comments included (safety "
     "door)"},
    {"serial.c: a feed override", TController::Grbl, Plain + "(\xC3\x93)\nM30\n", 3, Kind::Unsafe,
     "byte 0x93 of \"\xC3\x93\" in the line: Grbl 1.1 acts on it wherever it stands, comments included (feed "
     "override +1%)"},
    {"serial.c: soft reset", TController::Grbl, Plain + "(A\x18)\nM30\n", 3, Kind::Unsafe,
     "control character (code 24) in the line: Grbl 1.1 acts on it wherever it stands, comments included (soft "
     "reset)"},
    {"serial.c: any other top byte is taken out", TController::Grbl, Plain + "(\xC3\x9F)\nM30\n", 3, Kind::Unsafe,
     "byte 0xC3 of \"\xC3\x9F\" in the line: Grbl 1.1 takes it out of the line before reading it"},
    // grblHAL in lathe mode: G7/G8 are its words; G95 needs an encoder, M6 a tool changer.
    {"lathe mode takes G7", TController::GrblHal, "G90 G21 G7 G94\nS800 M3\nF100\nG0 X10 Z1\nG1 Z-5\nM30\n", -1,
     Kind::Unsafe, ""},
    {"G95 needs a spindle encoder", TController::GrblHal, Plain + "G95\nM30\n", 3, Kind::Warning, "spindle encoder"},
    {"M6 without a tool changer", TController::GrblHal, Plain + "T1 M6\nM30\n", 3, Kind::Warning, "use M0"},
    {"256 characters a line", TController::GrblHal, Plain + "(" + std::string(254, 'a') + ")\nM30\n", -1, Kind::Unsafe,
     ""},
    {"not 257", TController::GrblHal, Plain + "(" + std::string(255, 'a') + ")\nM30\n", 3, Kind::Unsafe,
     "line of 257 characters; grblHAL (lathe mode) reads at most 256"},
    // protocol.c (protocol_enqueue_realtime_command): bytes 0x80 to 0xBF act or are dropped wherever they
    // stand; with the default settings "?", "!" and "~" act in comments too; 0x18 and 0x19 always.
    {"protocol.c: the safety door in a capital", TController::GrblHal, Plain + "(\xC3\x84USSEN)\nM30\n", 3,
     Kind::Unsafe, "(safety door)"},
    {"protocol.c: a macro", TController::GrblHal, Plain + "(\xC2\xB0)\nM30\n", 3, Kind::Unsafe, "(macro 0)"},
    {"protocol.c: status report in a comment", TController::GrblHal, Plain + "(TOOL 1?)\nM30\n", 3, Kind::Unsafe,
     "(status report)"},
    {"protocol.c: stop", TController::GrblHal, Plain + "(\x19)\nM30\n", 3, Kind::Unsafe, "(stop)"},
    {"protocol.c: every character outside ASCII has a byte from 0x80 to 0xBF", TController::GrblHal,
     Plain + "(\xE2\x80\x94)\nM30\n", 3, Kind::Unsafe,
     "byte 0x80 of \"\xE2\x80\x94\" in the line: grblHAL (lathe mode) "
     "acts on it wherever it stands, comments included (status report)"},
    {"protocol.c: a top byte above 0xBF stays in a comment", TController::GrblHal, Plain + "(\xE9)\nM30\n", -1,
     Kind::Unsafe, ""},
    // A comment may hold any character on LinuxCNC.
    {"rs274ngc: a capital in a comment", TController::LinuxCnc, Plain + "(\xC3\x84USSEN ?!~)\nM30\n", -1, Kind::Unsafe,
     ""},
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.Rule;
}

class ControllerRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ControllerRules, FirstFinding)
{
    const RuleCase& c = GetParam();
    const ControllerVerdict r = ControllerCheck(c.Program, TLineEnds::AsGiven, c.Controller);
    if (c.Line < 0) {
        EXPECT_TRUE(r.Findings.empty()) << DescribeFinding(r.Findings.front());
        return;
    }
    ASSERT_FALSE(r.Findings.empty());
    const TFinding& f = r.Findings.front();
    EXPECT_EQ(f.Line + 1, c.Line) << f.Text;
    EXPECT_EQ(f.Severity, c.FirstKind) << f.Text;
    EXPECT_NE(f.Text.find(c.Message), std::string::npos) << f.Text;
}

INSTANTIATE_TEST_SUITE_P(Profiles, ControllerRules, ::testing::ValuesIn(kRuleCases), [](const auto& test) {
    std::string name;
    for (const char* p = test.param.Rule; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name + "_" + std::to_string(test.index);
});

// The reader: G98/G99 and "%" lines of a Fanuc-style lathe; X a diameter without any word saying so.
TEST(ControllerProfiles, ReaderReadsTheLatheDialect)
{
    const TToolpath p = Followed("%\nG18 G21 G99\nS800 M3\nF0.2\nG0 X20. Z1.\nG1 Z-5.\nU-2.\nG98 F100.\nG1 W-1.\n"
                                 "G90 X10. Z-5.\nM30\n%\n",
                                 U'.', TController::Fanuc);
    ASSERT_EQ(p.Moves.size(), 4u);
    EXPECT_TRUE(p.Diameter);
    EXPECT_DOUBLE_EQ(p.Moves[0].To.X, 10);
    EXPECT_TRUE(p.Moves[1].FeedPerRev);
    EXPECT_DOUBLE_EQ(p.Moves[1].Feed, 0.2);
    EXPECT_DOUBLE_EQ(p.Moves[2].To.X, 9);
    EXPECT_DOUBLE_EQ(p.Moves[2].To.Z, -5);
    EXPECT_FALSE(p.Moves[3].FeedPerRev);
    EXPECT_DOUBLE_EQ(p.Moves[3].To.Z, -6);
    // X is a diameter without any word saying so: no note that it is taken as a radius.
    EXPECT_TRUE(FindingsOf(p, TFindingSource::Reader).empty());
    // G90 is the turning cycle there: refused, and not followed.
    const std::vector<TFinding> controller = FindingsOf(p, TFindingSource::Controller);
    ASSERT_EQ(controller.size(), 1u);
    EXPECT_EQ(controller[0].Line, 9);
    EXPECT_TRUE(p.Unsafe());
}

// A feed that looks meant in the other mode is told in the controller's own words.
TEST(ControllerProfiles, PlausibilityNamesTheLathesFeedWords)
{
    const std::string program = "G18 G21 G98\nS800 M3\nF1.\nG0 X20. Z1.\nG1 Z-5.\nM30\n";
    const TToolpath p = Followed(program, U'.', TController::Fanuc);
    const std::vector<TFinding> findings = FindingsOf(p, TFindingSource::Plausibility);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_TRUE(findings[0].Text.ends_with("is it meant per revolution (G99)?")) << findings[0].Text;
}

}  // namespace
}  // namespace cylgen
