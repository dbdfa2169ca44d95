// cylgen-cli with a machine set-up and job files: the set-up's keys on the command line, the controller a job
// names, a job written and read back, what the set-up refuses and what it is told; and the road of a new user,
// in a fresh folder as an ordinary user, for every controller.
#include "tests/cli/CliRun.h"
#include "tests/cli/FreshCli.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace cylgen::test;

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The worked example per revolution, from the null device.
const std::vector<std::string> Job = {
    "--settings",   "/dev/null", "--decimal-separator", ".",     "--set",          "StartpointX=50", "--set",
    "EndpointX=48", "--set",     "EndpointZ=-30",       "--set", "FeedRateMode=1", "--set",          "Feedrate=0.15"};

const std::vector<std::string> SetupArgs = {"--set", "ProgramNumber=1001", "--set", "ToolNumber=1",
                                            "--set", "SurfaceSpeed=180",   "--set", "MaxSpindleSpeed=2500",
                                            "--set", "Coolant=1",          "--set", "Return=1",
                                            "--set", "ProgramEnd=1"};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(CliJob, TheSetUpsKeysOnTheCommandLine)
{
    const CliRun fanuc = Cli(With(With(Job, SetupArgs), {"--controller", "fanuc"}));
    EXPECT_EQ(fanuc.exit, 0) << fanuc.err;
    EXPECT_EQ(fanuc.err, "");
    EXPECT_TRUE(fanuc.out.starts_with("%\r\nO1001\r\n(Start Point X50.000 Z0.000)\r\n")) << fanuc.out;
    EXPECT_TRUE(Has(fanuc.out, "\r\nG18 G21 G99\r\n(Machine Set-up)\r\nG40 G80\r\nT0101\r\nG50 S2500\r\nG96 S180 M3\r\n"
                               "M8\r\n(Rapid Move"))
        << fanuc.out;
    EXPECT_TRUE(fanuc.out.ends_with("(Footer)\r\nM9\r\nM5\r\nG28 U0.\r\nG28 W0.\r\nM30\r\n%\r\n")) << fanuc.out;

    const CliRun linuxcnc = Cli(With(With(Job, SetupArgs), {"--check"}));
    EXPECT_EQ(linuxcnc.exit, 0) << linuxcnc.err;
    EXPECT_EQ(linuxcnc.err, "");  // no finding, no warning: a program that runs as it stands
    EXPECT_TRUE(Has(linuxcnc.out, "\r\nT1 M6 G43\r\nG96 D2500 S180 M3\r\n")) << linuxcnc.out;

    // Without it the program ends as it always did: with the finishing cut.
    const CliRun plain = Cli(Job);
    EXPECT_TRUE(plain.out.ends_with("(Finishing Cut)\r\nG00 X48.0000 Z1.0000\r\nG01 X48.0000 Z-30.0000\r\n"
                                    "G01 X51.0000 Z-30.0000\r\nG00 X51.0000 Z1.0000\r\n"))
        << plain.out;

    const CliRun unknown = Cli(With(Job, {"--set", "Tool=1"}));
    EXPECT_EQ(unknown.exit, 2);
    EXPECT_TRUE(unknown.err.starts_with("cylgen-cli: --set: \"Tool\" is not a settings key\n")) << unknown.err;
}

TEST(CliJob, AFieldThatCannotBeWrittenRefusesTheProgram)
{
    const CliRun r = Cli(With(Job, {"--set", "ToolNumber=T1", "--controller", "fanuc"}));
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cylgen-cli: ToolNumber \"T1\" is no tool number: give a whole number from 1 to 99, or leave it "
                     "empty.\n");
}

TEST(CliJob, TheSetUpsTextsNotReadAsWrittenAreTold)
{
    const CliRun r = Cli(
        With(Job, {"--set", "SpindleSpeed=800", "--set", "SurfaceSpeed=180 m/min", "--set", "FinishFeedrate=0 .08"}));
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "cylgen-cli: warning: FinishFeedrate \"0 .08\" is read as 0.08\n"
                     "cylgen-cli: warning: SpindleSpeed \"800\" is not used: a SurfaceSpeed is given\n");
}

TEST(CliJob, TheJobsControllerUnlessTheCommandLineGivesOne)
{
    TempDir dir;
    const std::string job = dir / "part.ini";
    WriteBytes(job, WorkedExampleSection("FeedRateMode=1\r\n") + "[Controller]\r\nName=fanuc\r\n");
    const CliRun fanuc = Cli({"--settings", job});
    EXPECT_EQ(fanuc.exit, 0) << fanuc.err;
    EXPECT_TRUE(fanuc.out.starts_with("%\r\nN10 (Start Point X50.000 Z0.000)\r\n")) << fanuc.out;
    const CliRun linuxcnc = Cli({"--settings", job, "--controller", "linuxcnc"});
    EXPECT_TRUE(linuxcnc.out.starts_with("N10 (Start Point X50.0000 Z0.0000)\r\n")) << linuxcnc.out;

    WriteBytes(job, WorkedExampleSection() + "[Controller]\r\nName=Siemens\r\n");
    const CliRun unknown = Cli({"--settings", job});
    EXPECT_EQ(unknown.exit, 0);
    EXPECT_EQ(unknown.err,
              "cylgen-cli: warning: " + job +
                  ": [Controller] Name=Siemens names no controller cylgen knows (linuxcnc, fanuc, grblhal, "
                  "grbl); the program is written and checked for linuxcnc\n");
    EXPECT_TRUE(unknown.out.starts_with("N10 (Start Point X50.0000 Z0.0000)\r\n"));
}

TEST(CliJob, WriteSettingsSavesTheWholeJobAndOnlyWhatIsThere)
{
    TempDir dir;
    // Without a set-up or a controller named the file is what it always was.
    const std::string plain = dir / "plain.ini";
    const CliRun first = Cli(With(Job, {"--write-settings", plain, "--output", "/dev/null"}));
    EXPECT_EQ(first.exit, 0) << first.err;
    EXPECT_FALSE(Has(ReadBytes(plain), "[MachineSetup]"));
    EXPECT_FALSE(Has(ReadBytes(plain), "[Controller]"));

    // With them, all three; and the file alone then gives the same program.
    const std::string job = dir / "job.ini";
    const CliRun saved = Cli(With(With(Job, SetupArgs), {"--controller", "grblhal", "--write-settings", job}));
    EXPECT_EQ(saved.exit, 0) << saved.err;
    const std::string text = ReadBytes(job);
    EXPECT_TRUE(Has(text, "\r\n[MachineSetup]\r\nProgramNumber=1001\r\nToolNumber=1\r\n")) << text;
    EXPECT_TRUE(text.ends_with("ProgramEnd=1\r\n[Controller]\r\nName=grblhal\r\n")) << text;
    const CliRun again = Cli({"--settings", job});
    EXPECT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(again.out, saved.out);
    EXPECT_TRUE(Has(again.out, "\r\n(Change to tool 1, then press cycle start)\r\nM0\r\n")) << again.out;
}

// The words that start the copied cylgen-cli as an ordinary user would, through the emulator of a cross build.
std::vector<std::string> AsNobody(const std::string& program)
{
    std::vector<std::string> words = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    for (const std::string& word : Emulator())
        words.push_back(word);
    words.push_back(program);
    return words;
}

// The road of a new user: a fresh folder and copy of cylgen-cli, an ordinary user, every controller's set-up on
// the command line, the job saved beside the program and read back alone.
TEST(CliJob, ANewUserWritesAndReadsAJobForEveryController)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run cylgen-cli as nobody";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    CopyCliInto(dir.path());
    const std::string work = dir / "work", home = dir / "home";
    for (const std::string& folder : {work, home}) {
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    const std::vector<std::string> nobody = AsNobody(dir / "cylgen-cli");
    struct Case {
        const char* controller;
        std::vector<std::string> modes;
        const char* spindle;
    };
    const Case cases[] = {
        {"linuxcnc", {"--set", "FeedRateMode=1", "--set", "Feedrate=0.15"}, "G96 D2500 S180 M3"},
        {"fanuc", {"--set", "FeedRateMode=1", "--set", "Feedrate=0.15"}, "G96 S180 M3"},
        {"grblhal", {"--set", "Feedrate=120"}, "G96 D2500 S180 M3"},
        {"grbl",
         {"--set", "MeasurementMode=1", "--set", "StartpointX=25", "--set", "EndpointX=24", "--set", "Feedrate=120"},
         "S1146 M3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controller);
        const std::string job = std::string(c.controller) + ".ini", nc = std::string(c.controller) + ".nc";
        std::vector<std::string> args =
            With(nobody, {"--set", "StartpointX=50", "--set", "EndpointX=48", "--set", "EndpointZ=-30"});
        args = With(With(With(args, c.modes), SetupArgs),
                    {"--controller", c.controller, "--check", "--write-settings", job, "--output", nc});
        const CliRun written = RunProgram(args, work, home);
        EXPECT_EQ(written.exit, 0) << written.err;
        EXPECT_EQ(written.err, "");
        const std::string program = ReadBytes(work + "/" + nc);
        EXPECT_TRUE(Has(program, std::string("\r\n") + c.spindle + "\r\n")) << program;
        const CliRun read = RunProgram(With(nobody, {"--settings", job}), work, home);
        EXPECT_EQ(read.exit, 0) << read.err;
        EXPECT_EQ(read.out, program);
    }
    // No Data.ini was made: a job file is what the user named.
    EXPECT_FALSE(std::filesystem::exists(dir / "Data.ini"));
}

// The roughing as the controller's own cycle, as a new user asks for it: written for LinuxCNC and a Fanuc-style
// lathe with --set RoughingCycle=1, kept in the job beside the controller, checked clean; Grbl keeps the moves.
TEST(CliJob, ANewUserWritesTheRoughingAsTheControllersCycle)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run cylgen-cli as nobody";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    CopyCliInto(dir.path());
    const std::string work = dir / "work", home = dir / "home";
    for (const std::string& folder : {work, home}) {
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    const std::vector<std::string> nobody = AsNobody(dir / "cylgen-cli");
    const std::vector<std::string> job = {
        "--set", "StartpointX=50", "--set", "EndpointX=48",     "--set", "EndpointZ=-30", "--set", "FeedRateMode=1",
        "--set", "Feedrate=0.15",  "--set", "SpindleSpeed=800", "--set", "ProgramEnd=1",  "--set", "RoughingCycle=1"};
    struct Case {
        const char* controller;
        const char* cycle;
    };
    const Case cases[] = {
        {"linuxcnc", "\r\nG71 Q100 X51.0000 Z1.0000 D0.0250 I0.2500 R0.5000\r\n"},
        {"fanuc", "\r\nG71 U0.250 R0.500\r\nG71 P100 Q120 U0.050 W0.050\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controller);
        const std::string file = std::string(c.controller) + ".ini";
        const CliRun written = RunProgram(
            With(With(nobody, job), {"--controller", c.controller, "--check", "--write-settings", file}), work, home);
        EXPECT_EQ(written.exit, 0) << written.err;
        EXPECT_EQ(written.err, "");
        EXPECT_TRUE(Has(written.out, c.cycle)) << written.out;
        EXPECT_TRUE(Has(ReadBytes(work + "/" + file),
                        "[Controller]\r\nName=" + std::string(c.controller) + "\r\nRoughingCycle=1\r\n"));
        const CliRun read = RunProgram(With(nobody, {"--settings", file}), work, home);
        EXPECT_EQ(read.out, written.out);
    }
    const CliRun grbl = RunProgram(
        With(With(nobody, job), {"--controller", "grbl", "--set", "MeasurementMode=1", "--set", "StartpointX=25",
                                 "--set", "EndpointX=24", "--set", "FeedRateMode=0", "--set", "Feedrate=120"}),
        work, home);
    EXPECT_EQ(grbl.exit, 0) << grbl.err;
    EXPECT_EQ(grbl.err, "cylgen-cli: warning: grbl has no roughing cycle: the roughing is written as moves\n");
    EXPECT_TRUE(Has(grbl.out, "(Roughing Loop 1 )")) << grbl.out;
}

}  // namespace
