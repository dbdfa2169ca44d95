// The machine set-up in each controller's words: what it adds where, what it refuses, the speeds worked out
// by hand, the lines counted without writing them, and, over a seeded spread of jobs with the set-up filled
// in, programs the checks pass as they stand. The LinuxCNC and Fanuc programs run through the interpreter in
// test-toolpath-rs274.
#include "generator/Errors.h"
#include "generator/GCode.h"
#include "tests/common/Checked.h"
#include "tests/common/ListSink.h"
#include "tests/common/Printers.h"
#include "tests/common/SeededJobs.h"
#include "tests/common/SetupJobs.h"
#include "tests/common/WorkedExample.h"
#include "toolpath/ControllerProfile.h"
#include "toolpath/Toolpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace cylgen {
namespace {

using namespace test;

std::vector<std::string> Lines(const TGCodeInputs& in, const TMachineSetup& setup, TController controller)
{
    TStringListSink sink;
    GenerateGCode(in, setup, sink, U'.', ProfileOf(controller).Dialect);
    return sink.Lines;
}

// The lines from the first one that starts with `from` up to, not including, the first after it that
// starts with `to` (to the end without one).
std::vector<std::string> Between(const std::vector<std::string>& lines, std::string_view from, std::string_view to)
{
    const auto first =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(from); });
    if (first == lines.end())
        return {};
    const auto last =
        std::find_if(first + 1, lines.end(), [&](const std::string& l) { return !to.empty() && l.starts_with(to); });
    return {first + 1, last};
}

// The worked example in each controller's modes: per revolution but on Grbl, in radius mode on Grbl.
TGCodeInputs JobFor(TController controller)
{
    TGCodeInputs in = WorkedExample();
    in.NumberLines = false;
    in.FeedRateMode = controller == TController::Grbl ? 0 : 1;
    in.Feedrate = controller == TController::Grbl ? "120" : "0.15";
    in.MeasurementMode = controller == TController::Grbl ? 1 : 0;
    if (controller == TController::Grbl) {
        in.StartpointX = "25";
        in.EndpointX = "24";
    }
    return in;
}

TMachineSetup FullSetup()
{
    TMachineSetup s;
    s.ProgramNumber = "1001";
    s.ToolNumber = "1";
    s.SurfaceSpeed = "180";
    s.MaxSpindleSpeed = "2500";
    s.FinishSpeed = "220";
    s.FinishFeedrate = "0.08";
    s.Coolant = static_cast<int>(TCoolant::Flood);
    s.Return = static_cast<int>(TReturn::Home);
    s.ProgramEnd = true;
    return s;
}

TEST(MachineSetup, EachControllerInItsOwnWords)
{
    struct Case {
        const char* name;
        TController controller;
        void (*change)(TMachineSetup&);
        std::vector<std::string> start;      // after the modal line
        std::vector<std::string> finishing;  // after "(Finishing Cut)"
        std::vector<std::string> end;        // after "(Footer)"
    };
    const Case cases[] = {
        {"linuxcnc",
         TController::LinuxCnc,
         [](TMachineSetup&) {},
         {"(Machine Set-up)", "G40 G80", "T1 M6 G43", "G96 D2500 S180 M3", "M8"},
         {"S220", "F0.08"},
         {"M9", "M5", "G91 G28 X0", "G28 Z0", "G90", "M30"}},
        {"fanuc",
         TController::Fanuc,
         [](TMachineSetup&) {},
         {"(Machine Set-up)", "G40 G80", "T0101", "G50 S2500", "G96 S180 M3", "M8"},
         {"S220", "F0.08"},
         {"M9", "M5", "G28 U0.", "G28 W0.", "M30"}},
        {"grblhal",
         TController::GrblHal,
         [](TMachineSetup&) {},
         {"(Machine Set-up)", "G40 G80", "(Change to tool 1, then press cycle start)", "M0", "G96 D2500 S180 M3", "M8"},
         {"S220", "F0.08"},
         {"M9", "M5", "G91 G28 X0", "G28 Z0", "G90", "M30"}},
        {"grbl: the rpm of the largest diameter, 50",
         TController::Grbl,
         [](TMachineSetup& s) { s.FinishFeedrate = "60"; },
         {"(Machine Set-up)", "G40 G80", "(Change to tool 1, then press cycle start)", "M0",
          "(No constant surface speed: 180 m/min at the largest diameter, 50.0000, is 1146 rpm)", "S1146 M3", "M8"},
         {"(No constant surface speed: 220 m/min at the largest diameter, 50.0000, is 1401 rpm)", "S1401", "F60"},
         {"M9", "M5", "G91 G28 X0", "G28 Z0", "G90", "M30"}},
        {"fixed speed, M4, mist, second home, another offset",
         TController::LinuxCnc,
         [](TMachineSetup& s) {
             s = {};
             s.ToolNumber = "3";
             s.ToolOffset = "13";
             s.SpindleSpeed = "800";
             s.SpindleDirection = static_cast<int>(TSpindleDirection::Reverse);
             s.FinishSpeed = "1200";
             s.Coolant = static_cast<int>(TCoolant::Mist);
             s.Return = static_cast<int>(TReturn::SecondHome);
         },
         {"(Machine Set-up)", "G40 G80", "T3 M6 G43 H13", "G97 S800 M4", "M7"},
         {"S1200"},
         {"M9", "M5", "G91 G30 X0", "G30 Z0", "G90"}},
        {"fanuc: fixed speed, a park position, speeds as whole numbers",
         TController::Fanuc,
         [](TMachineSetup& s) {
             s = {};
             s.ToolNumber = "12";
             s.ToolOffset = "2";
             s.SpindleSpeed = "799.6";
             s.Return = static_cast<int>(TReturn::Park);
             s.ParkX = "150";
             s.ParkZ = "100.25";
         },
         {"(Machine Set-up)", "G40 G80", "T1202", "G97 S800 M3"},
         {},
         {"M5", "G00 X150.000", "G00 Z100.250"}},
        {"grbl: a fixed speed, no G97 there",
         TController::Grbl,
         [](TMachineSetup& s) {
             s = {};
             s.SpindleSpeed = "1000";
         },
         {"(Machine Set-up)", "G40 G80", "S1000 M3"},
         {},
         {"M5"}},
        {"coolant alone",
         TController::LinuxCnc,
         [](TMachineSetup& s) {
             s = {};
             s.Coolant = static_cast<int>(TCoolant::Flood);
         },
         {"(Machine Set-up)", "G40 G80", "M8"},
         {},
         {"M9"}},
        {"a program end alone",
         TController::GrblHal,
         [](TMachineSetup& s) {
             s = {};
             s.ProgramEnd = true;
         },
         {},
         {},
         {"M30"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMachineSetup setup = FullSetup();
        c.change(setup);
        const TGCodeInputs in = JobFor(c.controller);
        const std::vector<std::string> lines = Lines(in, setup, c.controller);
        const TProgramDialect& d = ProfileOf(c.controller).Dialect;
        const std::vector<std::string> start = Between(lines, d.LeadWord, "(Rapid Move");
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(Between(lines, "(Finishing Cut)", "G00"), c.finishing);
        EXPECT_EQ(Between(lines, "(Footer)", "%"), c.end);
        // Without the set-up the program is the same but for these lines.
        const std::vector<std::string> plain = Lines(in, {}, c.controller);
        EXPECT_EQ(lines.size(), plain.size() + c.start.size() + c.finishing.size() + (c.end.empty() ? 0 : 1) +
                                    c.end.size() + (setup.ProgramNumber.empty() || !d.Setup.ProgramNumber ? 0 : 1));
    }
}

TEST(MachineSetup, FanucProgramNumberFirstAndTheEndLast)
{
    TGCodeInputs in = JobFor(TController::Fanuc);
    in.NumberLines = true;
    in.Footer = {"m0 (unload)"};
    const std::vector<std::string> lines = Lines(in, FullSetup(), TController::Fanuc);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "%");
    EXPECT_EQ(lines[1], "O1001");  // no block number before it: a control takes O only first in a line
    EXPECT_EQ(lines[2], "N10 (Start Point X50.000 Z0.000)");
    // The footer lines, then the end under the same comment, the program end last before the closing "%";
    // the block numbers run on.
    const std::vector<std::string> tail(lines.end() - 8, lines.end());
    const std::vector<std::string> contents = {"(Footer)", "M0 (UNLOAD)", "M9", "M5", "G28 U0.", "G28 W0.", "M30"};
    const int first = std::stoi(tail[0].substr(1));
    for (std::size_t k = 0; k < contents.size(); ++k)
        EXPECT_EQ(tail[k], "N" + std::to_string(first + 10 * static_cast<int>(k)) + " " + contents[k]);
    EXPECT_EQ(tail.back(), "%");
}

TEST(MachineSetup, ABoringBarLeavesTheBoreAlongZFirst)
{
    TGCodeInputs in = JobFor(TController::Fanuc);
    in.StartpointX = "40";
    in.EndpointX = "42";
    TMachineSetup setup;
    setup.Return = static_cast<int>(TReturn::Home);
    EXPECT_EQ(Between(Lines(in, setup, TController::Fanuc), "(Footer)", "%"),
              (std::vector<std::string>{"G28 W0.", "G28 U0."}));
    EXPECT_EQ(Between(Lines(in, setup, TController::LinuxCnc), "(Footer)", ""),
              (std::vector<std::string>{"G91 G28 Z0", "G28 X0", "G90"}));
    setup.Return = static_cast<int>(TReturn::Park);
    setup.ParkX = "0";
    setup.ParkZ = "50";
    EXPECT_EQ(Between(Lines(in, setup, TController::LinuxCnc), "(Footer)", ""),
              (std::vector<std::string>{"G00 Z50.0000", "G00 X0.0000"}));
}

// 180 m/min at 50 mm is 180000 / (pi x 50) = 1145.9 rpm; 600 ft/min at 2 in is 7200 / (pi x 2) the same.
TEST(MachineSetup, SpeedsWorkedOutByHand)
{
    struct Case {
        const char* name;
        int units;
        const char* radius;
        const char* surface;
        const char* limit;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"180 m/min at 50 mm",
         0,
         "25",
         "180",
         "",
         {"(No constant surface speed: 180 m/min at the largest diameter, "
          "50.0000, is 1146 rpm)",
          "S1146 M3"}},
        {"600 ft/min at 2 in",
         1,
         "1",
         "600",
         "",
         {"(No constant surface speed: 600 ft/min at the largest diameter, "
          "2.0000, is 1146 rpm)",
          "S1146 M3"}},
        {"held at 2500",
         0,
         "5",
         "180",
         "2500",
         {"(No constant surface speed: 180 m/min at the largest diameter, "
          "10.0000, is 5730 rpm, held at 2500)",
          "S2500 M3"}},
        {"below the limit",
         0,
         "25",
         "180",
         "2500",
         {"(No constant surface speed: 180 m/min at the largest "
          "diameter, 50.0000, is 1146 rpm)",
          "S1146 M3"}},
        {"a diameter of 0 runs at the limit",
         0,
         "0",
         "180",
         "2500",
         {"(No constant surface speed: 180 m/min at the "
          "largest diameter, 0.0000, is 2500 rpm)",
          "S2500 M3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGCodeInputs in = JobFor(TController::Grbl);
        in.Units = c.units;
        in.StartpointX = c.radius;
        in.EndpointX = "0";
        in.RoughingDOC = "0.5";
        TMachineSetup setup;
        setup.SurfaceSpeed = c.surface;
        setup.MaxSpindleSpeed = c.limit;
        std::vector<std::string> start = Between(Lines(in, setup, TController::Grbl), "G90", "(Rapid Move");
        ASSERT_EQ(start.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(start.begin() + 2, start.end()), c.words);
    }
    // The controllers with constant surface speed write it as typed.
    TMachineSetup setup;
    setup.SurfaceSpeed = "600";
    setup.MaxSpindleSpeed = "2500";
    TGCodeInputs in = JobFor(TController::LinuxCnc);
    in.Units = 1;
    EXPECT_EQ(Between(Lines(in, setup, TController::LinuxCnc), "G90", "(Rapid Move").back(), "G96 D2500 S600 M3");
}

TEST(MachineSetup, FieldsThatCannotBeWrittenRefuseTheProgram)
{
    struct Case {
        TController controller;
        void (*change)(TMachineSetup&);
        const char* message;
    };
    const Case cases[] = {
        {TController::Fanuc, [](TMachineSetup& s) { s.ProgramNumber = "10000"; },
         "ProgramNumber \"10000\" is no program number: give a whole number from 1 to 9999, or leave it empty"},
        {TController::Fanuc, [](TMachineSetup& s) { s.ProgramNumber = "O1001"; },
         "ProgramNumber \"O1001\" is no program number: give a whole number from 1 to 9999, or leave it empty"},
        {TController::Fanuc, [](TMachineSetup& s) { s.ToolNumber = "100"; },
         "ToolNumber \"100\" is no tool number: give a whole number from 1 to 99, or leave it empty"},
        {TController::Fanuc, [](TMachineSetup& s) { s.ToolOffset = "0"; },
         "ToolOffset \"0\" is no offset number: give a whole number from 1 to 99, or leave it empty"},
        {TController::LinuxCnc, [](TMachineSetup& s) { s.ToolNumber = "1.5"; },
         "ToolNumber \"1.5\" is no tool number: give a whole number from 1 up, or leave it empty"},
        {TController::LinuxCnc, [](TMachineSetup& s) { s.SurfaceSpeed = "fast"; },
         "SurfaceSpeed \"fast\" is not a number: correct it or leave it empty"},
        {TController::LinuxCnc, [](TMachineSetup& s) { s.MaxSpindleSpeed = "-2500"; },
         "MaxSpindleSpeed \"-2500\" is no speed: give one above 0, or leave it empty"},
        {TController::LinuxCnc,
         [](TMachineSetup& s) {
             s.SurfaceSpeed = "";
             s.SpindleSpeed = "0";
         },
         "SpindleSpeed \"0\" is no speed: give one above 0, or leave it empty"},
        {TController::Grbl, [](TMachineSetup& s) { s.Coolant = static_cast<int>(TCoolant::Mist); },
         "Grbl 1.1 as it is built by default refuses mist coolant (M7): choose Flood (M8)"},
        {TController::LinuxCnc,
         [](TMachineSetup& s) {
             s.Return = static_cast<int>(TReturn::Park);
             s.ParkX = "100";
         },
         "the tool returns to the park position at the end: give ParkX and ParkZ"},
        {TController::Grbl,
         [](TMachineSetup& s) {
             s.MaxSpindleSpeed = "";
             s.FinishSpeed = "";
         },
         "the controller has no constant surface speed, so the spindle speed is worked out at the largest diameter "
         "cut, and that is 0: give a SpindleSpeed, or a MaxSpindleSpeed"},
    };
    for (const auto& c : cases) {
        TMachineSetup setup = FullSetup();
        c.change(setup);
        TGCodeInputs in = JobFor(c.controller);
        if (c.controller == TController::Grbl && std::string_view(c.message).starts_with("the controller")) {
            in.StartpointX = "0";
            in.EndpointX = "0";
        }
        TStringListSink sink;
        try {
            GenerateGCode(in, setup, sink, U'.', ProfileOf(c.controller).Dialect);
            ADD_FAILURE() << c.message << ": not refused";
        } catch (const EProgramRefused& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(sink.Lines.empty()) << c.message;  // not a line of a program that cannot run
    }
}

// Fields that write nothing on their own leave the program as it is without a set-up.
TEST(MachineSetup, FieldsThatWriteNothingLeaveTheProgramAsItIs)
{
    TMachineSetup setup;
    setup.ToolOffset = "5";          // without a tool
    setup.MaxSpindleSpeed = "2500";  // without a surface speed
    setup.FinishSpeed = "1200";      // without a spindle speed
    setup.ParkX = "100";             // without the park position chosen
    setup.SpindleDirection = 1;
    setup.ProgramNumber = "1001";  // on a controller without program numbers
    for (const TControllerProfile& p : ControllerProfiles()) {
        if (p.Id == TController::Fanuc)
            continue;
        const TGCodeInputs in = JobFor(p.Id);
        EXPECT_EQ(Lines(in, setup, p.Id), Lines(in, {}, p.Id)) << p.Name;
        EXPECT_EQ(InputReadingNotes(in, setup, U'.', p.Dialect),
                  std::vector<std::string>{"FinishSpeed \"1200\" is not used: no SpindleSpeed or SurfaceSpeed starts "
                                           "the spindle"})
            << p.Name;
    }
}

// The line count of the refusal and of the wrap-around note is worked out from the plan; it equals the lines
// the generator writes, with and without the set-up, in every dialect.
TEST(MachineSetup, NumberedLinesCountedEqualTheLinesWritten)
{
    SeededJobs jobs(20261218);
    SetupJobs setups(77);
    int compared = 0;
    for (int i = 0; i < 300; ++i) {
        TGCodeInputs in = jobs.Next();
        if (i % 17 == 0)
            in.RoughingDOC = "0";  // the plan fails: the lines before it
        in.NumberLines = true;
        for (const TControllerProfile& p : ControllerProfiles()) {
            for (const bool withSetup : {false, true}) {
                const TMachineSetup setup = withSetup ? setups.For(in, p.Id) : TMachineSetup{};
                TStringListSink sink;
                TProgramDialect unlimited = p.Dialect;
                unlimited.MaxBlockNumber = 0;
                unlimited.RadiusRefusal = unlimited.DiameterRefusal = unlimited.PerRevolutionRefusal = {};
                bool complete = true;
                try {
                    GenerateGCode(in, setup, sink, U'.', unlimited);
                } catch (const EMathError&) {
                    complete = false;
                }
                const auto numbered = std::count_if(sink.Lines.begin(), sink.Lines.end(),
                                                    [](const std::string& l) { return l.starts_with("N"); });
                const TNumberedLines counted = CountNumberedLines(in, setup, U'.', p.Dialect);
                EXPECT_EQ(counted.Count, numbered) << p.Name << " " << ::testing::PrintToString(in);
                EXPECT_EQ(counted.Complete, complete);
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 300 * 4 * 2);
}

// What --check prints for a program written from sound inputs with the set-up filled in: nothing the set-up
// brings, not even a warning or a note. Without the set-up the program has no spindle and no end, which the
// controller check rightly refuses; with it, all that may stand is the safety check's warning on a job towards
// the tailstock, which is the job's and the same with or without a set-up. Sound inputs are those whose program
// the safety check does not flag: a boring job whose Z clearance is below twice the allowance retracts into the
// allowance left at the end (the retract's Z takes the radial allowance), which it rightly flags.
TEST(MachineSetup, SeededJobsWithTheSetUpPassTheChecksAsTheyStand)
{
    // What a finding says, wherever it stands: the set-up's lines move the job's down.
    const auto describe = [](const std::vector<TFinding>& findings) {
        std::vector<std::string> texts;
        for (const TFinding& f : findings)
            texts.push_back(std::to_string(static_cast<int>(f.Severity)) + " " + f.Text);
        return texts;
    };
    for (const TControllerProfile& p : ControllerProfiles()) {
        SeededJobs jobs(20261219);
        SetupJobs setups(101);
        int written = 0, unsound = 0, tailstock = 0;
        while (written < 300 && unsound < 100) {
            const TGCodeInputs in = JobForProfile(jobs.Next(), p.Id);
            const TMachineSetup setup = setups.For(in, p.Id);
            TProgramText plain;
            GenerateGCode(in, plain, U'.', p.Dialect);
            const std::vector<TFinding> jobWarnings =
                FindingsOf(Checked(plain.Text, in, U'.', p.Id), TFindingSource::Safety);
            if (std::ranges::any_of(jobWarnings, [](const TFinding& f) { return f.Severity != TSeverity::Warning; })) {
                ++unsound;
                continue;
            }
            tailstock += !jobWarnings.empty();
            TProgramText text;
            GenerateGCode(in, setup, text, U'.', p.Dialect);
            ++written;
            SCOPED_TRACE(std::string(p.Name) + " " + ::testing::PrintToString(in) + "\n" + text.Text);
            EXPECT_TRUE(InputReadingNotes(in, setup, U'.', p.Dialect).empty());
            const TToolpath path = Checked(text.Text, in, U'.', p.Id);
            EXPECT_EQ(describe(path.Findings.Items()), describe(jobWarnings));
            // A program that runs as it stands starts the spindle and ends.
            EXPECT_TRUE(text.Text.find(" M3\r\n") != std::string::npos ||
                        text.Text.find(" M4\r\n") != std::string::npos);
            EXPECT_TRUE(text.Text.ends_with(p.Id == TController::Fanuc ? "M30\r\n%\r\n" : "M30\r\n"));
        }
        EXPECT_LT(unsound, 100) << p.Name;  // most seeded jobs are sound
        std::printf("%s: %d programs with the set-up, none flagged (%d jobs towards the tailstock warned about as "
                    "without it); %d seeded jobs flagged without it passed over\n",
                    std::string(p.Name).c_str(), written, tailstock, unsound);
    }
}

// The cutting time reads the program's words: the finishing cut at its own feed and speed.
TEST(MachineSetup, CuttingTimeOfAFinishingFeedAndSpeedOfTheirOwn)
{
    // The worked example: five roughing feeds of 30.95 (Z 1 to -29.95), the finishing feed of 31 along Z and 1.5
    // out along X (a radius, from 48 to 51 on the diameter): 154.75 and 32.5.
    TGCodeInputs in = WorkedExample();
    in.Feedrate = "100";
    TMachineSetup setup;
    setup.SpindleSpeed = "1000";
    setup.FinishFeedrate = "50";
    TProgramText text;
    GenerateGCode(in, setup, text, U'.');
    TToolpath path = Checked(text.Text, in, U'.');
    ASSERT_TRUE(path.Figures.CuttingMinutes);
    EXPECT_NEAR(*path.Figures.CuttingMinutes, 154.75 / 100 + 32.5 / 50, 1e-9);

    // Per revolution: F0.2 at 1000 rpm, the finishing cut F0.1 at 1200 rpm.
    in.FeedRateMode = 1;
    in.Feedrate = "0.2";
    setup.FinishFeedrate = "0.1";
    setup.FinishSpeed = "1200";
    GenerateGCode(in, setup, text, U'.');
    path = Checked(text.Text, in, U'.');
    ASSERT_TRUE(path.Figures.CuttingMinutes);
    EXPECT_NEAR(*path.Figures.CuttingMinutes, 154.75 / (0.2 * 1000) + 32.5 / (0.1 * 1200), 1e-9);

    // Under constant surface speed the finishing speed is the surface speed of the finishing cut. At 48 to 51
    // mm, 150 m/min is 995 to 936 rpm, below the limit: the finishing cut takes twice as long as at 300. At a
    // diameter D a turn takes pi D / (S x 1000) minutes: along Z at 48, pi x 48 x 31 / (F S 1000); out along X
    // from radius 24 to 25.5, the integral pi (25.5^2 - 24^2) / (F S 1000).
    setup.SpindleSpeed.clear();
    setup.SurfaceSpeed = "150";
    setup.MaxSpindleSpeed = "3000";
    setup.FinishSpeed = "150";
    GenerateGCode(in, setup, text, U'.');
    const double slower = *Checked(text.Text, in, U'.').Figures.CuttingMinutes;
    setup.FinishSpeed = "300";
    GenerateGCode(in, setup, text, U'.');
    const double faster = *Checked(text.Text, in, U'.').Figures.CuttingMinutes;
    const double finishingAt300 = std::numbers::pi * (48 * 31 + (25.5 * 25.5 - 24 * 24)) / (0.1 * 300 * 1000);
    EXPECT_NEAR(slower - faster, finishingAt300, 1e-9);
}

}  // namespace
}  // namespace cylgen
