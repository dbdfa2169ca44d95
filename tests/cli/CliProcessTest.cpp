// cylgen-cli as a machinist's script runs it: the real executable, its streams, exit codes and files.
#include "base/Version.h"
#include "generator/GCode.h"
#include "settings/Settings.h"
#include "tests/cli/FreshCli.h"
#include "tests/common/ChildOutput.h"
#include "tests/common/CommaLocale.h"
#include "tests/common/Rs274Run.h"
#include "tests/common/TempDir.h"
#include "tests/common/WorkedExample.h"

#include <gtest/gtest.h>

#ifdef CYLGEN_CLI_SVG
#include <QByteArray>
#include <QSvgRenderer>
#endif

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace cylgen;

namespace {

using Env = std::map<std::string, std::string>;

// The executable under test: a copy of the built one (or of the one CYLGEN_CLI names) in a folder of its own,
// with its picture module beside it, so that a Data.ini that `make run` or the window left beside the built
// executable plays no part in any test.
std::string CliPath()
{
    static const TempDir folder;
    static const std::string copy = CopyCliInto(folder.path());
    return copy;
}

using test::Emulator;

struct Invocation {
    std::vector<std::string> args;
    Env env;                 // the whole environment of the process, beside PATH
    std::string cwd;         // empty: the test's own
    std::string stdoutPath;  // empty: captured
    std::string stdinPath;   // empty: /dev/null
    bool terminal = false;   // standard output is a terminal (a pseudo-terminal in raw mode), captured
    std::string exe = CliPath();
    std::vector<std::string> starter;  // a tool that starts exe, with its options ("timeout 20"); empty: none
};

using Result = test::TChildResult;

Result Execute(const Invocation& run)
{
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> argStrings = run.starter;
    for (const std::string& word : Emulator())
        argStrings.push_back(word);
    argStrings.push_back(run.exe);
    argStrings.insert(argStrings.end(), run.args.begin(), run.args.end());
    std::vector<std::string> envStrings{"PATH=/usr/bin:/bin"};
    for (const auto& [k, v] : run.env)
        envStrings.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    int terminal = -1, terminalSide = -1;
    if (run.terminal) {
        const test::TRawTerminal raw = test::OpenRawTerminal();
        terminal = raw.Test;
        terminalSide = raw.Child;
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!run.cwd.empty() && ::chdir(run.cwd.c_str()) != 0)
            ::_exit(126);
        const int in = ::open(run.stdinPath.empty() ? "/dev/null" : run.stdinPath.c_str(), O_RDONLY);
        if (in < 0)
            ::_exit(126);
        ::dup2(in, 0);
        if (!run.stdoutPath.empty()) {
            const int fd = ::open(run.stdoutPath.c_str(), O_WRONLY);
            if (fd < 0)
                ::_exit(126);
            ::dup2(fd, 1);
        } else if (run.terminal) {
            ::dup2(terminalSide, 1);
            ::close(terminalSide);
            ::close(terminal);
        } else {
            ::dup2(outPipe[1], 1);
        }
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (run.terminal) {
        // The terminal's output is read in place of the pipe's; the pipe ends at once.
        ::close(terminalSide);
        ::close(outPipe[0]);
        outPipe[0] = terminal;
    }
    return test::CollectChild(pid, outPipe[0], errPipe[0]);
}

Result Cli(std::vector<std::string> args, Env env = {})
{
    Invocation run;
    run.args = std::move(args);
    run.env = std::move(env);
    return Execute(run);
}

// The executable at another path, run in another folder, or with standard output going to a file.
Result RunExe(const std::string& exe, std::vector<std::string> args = {})
{
    Invocation run;
    run.exe = exe;
    run.args = std::move(args);
    return Execute(run);
}
Result CliIn(const std::string& cwd, std::vector<std::string> args)
{
    Invocation run;
    run.cwd = cwd;
    run.args = std::move(args);
    return Execute(run);
}
Result CliToFile(const std::string& stdoutPath, std::vector<std::string> args)
{
    Invocation run;
    run.stdoutPath = stdoutPath;
    run.args = std::move(args);
    return Execute(run);
}

std::string CrLf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    return text;
}

std::string Generated(const TGCodeInputs& in, DecimalSeparator sep = U'.')
{
    return CrLf(test::ProgramLines(in, sep));
}

const std::vector<std::string> WorkedExampleArgs = {
    "--set", "StartpointX=50", "--set", "EndpointX=48", "--set", "StartpointZ=0", "--set", "EndpointZ=-30",
    "--set", "ClearanceX=1",   "--set", "ClearanceZ=1", "--set", "Feedrate=1",    "--set", "NumberLines=1",
};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const std::string Usage = "Usage: cylgen-cli [--settings FILE]";
const std::string TryHelp = "Try 'cylgen-cli --help' for more information.\n";

TEST(CliProcess, WithoutArgumentsPrintsTheProgramOfTheSettingsBesideTheExecutable)
{
    TempDir dir;
    const std::string exe = dir / "cylgen-cli";
    std::filesystem::copy_file(CliPath(), exe);

    // No Data.ini: every fallback, which gives a legal program.
    const Result fallback = RunExe(exe);
    EXPECT_EQ(fallback.exit, 0);
    EXPECT_EQ(fallback.err, "");
    EXPECT_EQ(fallback.out, Generated(TGCodeInputs{}));
    EXPECT_FALSE(std::filesystem::exists(dir / "Data.ini"));  // reading never writes

    WriteBytes(dir / "Data.ini", "[Quorvel]\r\nStartpointX=50\r\nNumberLines=1\r\n");
    const Result fromFile = RunExe(exe);
    EXPECT_EQ(fromFile.exit, 0);
    EXPECT_EQ(fromFile.out.substr(0, 36), "N10 (Start Point X50.0000 Z0.0000)\r\n");
}

TEST(CliProcess, WritesTheWorkedExampleExactly)
{
    const Result r = Cli(WorkedExampleArgs);
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, CrLf(test::WorkedExampleLines));
}

struct PrecedenceCase {
    const char* name;
    std::vector<std::string> args;  // the settings file is added in front
    const char* firstLine;
};

TEST(CliProcess, SetLinesComeAfterTheFileAndTheLaterWins)
{
    TempDir dir;
    const std::string ini = dir / "in.ini";
    WriteBytes(ini, "[Quorvel]\r\nStartpointX=10\r\nStartpointZ=3\r\n");
    const PrecedenceCase cases[] = {
        {"file alone", {}, "(Start Point X10.0000 Z3.0000)"},
        {"set over file", {"--set", "StartpointX=50"}, "(Start Point X50.0000 Z3.0000)"},
        {"later set wins", {"--set", "StartpointX=50", "--set", "StartpointX=60"}, "(Start Point X60.0000 Z3.0000)"},
        {"reading rules apply", {"--set", " startpointx \t= '70' "}, "(Start Point X70.0000 Z3.0000)"},
        {"empty value is a value", {"--set", "StartpointZ="}, "(Start Point X10.0000 Z0.0000)"},
    };
    for (const auto& c : cases) {
        const Result r = Cli(With({"--settings", ini}, c.args));
        EXPECT_EQ(r.exit, 0) << c.name;
        EXPECT_EQ(r.out.substr(0, r.out.find("\r\n")), c.firstLine) << c.name;
    }
    // A --set before --settings on the command line still comes after the file.
    const Result early = Cli({"--set", "StartpointX=50", "--settings", ini});
    EXPECT_EQ(early.out.substr(0, early.out.find("\r\n")), "(Start Point X50.0000 Z3.0000)");
}

TEST(CliProcess, HeaderLinesThroughSet)
{
    const Result r = Cli({"--set", "StartpointX=50", "--set", "NumberLines=1", "--set", "NumberofHeaderLines=2",
                          "--set", "HeaderLine0=g54", "--set",
                          "HeaderLine1=\xC3\xBC"
                          "ber"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_NE(r.out.find("\r\nN50 (Header)\r\nN60 G54\r\nN70 \xC3\x9C"
                         "BER\r\nN80 (Set Absolute"),
              std::string::npos);
}

TEST(CliProcess, DecimalSeparatorFromTheOptionOrTheLocale)
{
    const auto firstLine = [](const Result& r) { return r.out.substr(0, r.out.find("\r\n")); };
    const std::vector<std::string> args = {"--set", "StartpointX=50", "--set", "StartpointZ=-2"};

    // The separator reads the inputs; the program's numbers are written with "." whatever it is.
    EXPECT_EQ(firstLine(Cli(With(args, {"--decimal-separator", ","}))), "(Start Point X50.0000 Z-2.0000)");
    EXPECT_EQ(firstLine(Cli({"--set", "StartpointX=50,5", "--decimal-separator", ","})),
              "(Start Point X50.5000 Z0.0000)");
    EXPECT_EQ(firstLine(Cli(args, {{"LC_ALL", "C.UTF-8"}})), "(Start Point X50.0000 Z-2.0000)");
    // A locale that is not there gives ".".
    EXPECT_EQ(firstLine(Cli(args, {{"LANG", "xx_NOWHERE.UTF-8"}})), "(Start Point X50.0000 Z-2.0000)");
    // The option wins over the locale.
    EXPECT_EQ(firstLine(Cli({"--set", "StartpointX=50,5", "--decimal-separator", ","}, {{"LC_ALL", "C.UTF-8"}})),
              "(Start Point X50.5000 Z0.0000)");
}

// A German locale compiled into a private folder, for the comma of a real locale.
class CliCommaLocale : public ::testing::Test {
protected:
    static void SetUpTestSuite() { locale_ = new test::TCommaLocale; }
    static void TearDownTestSuite()
    {
        delete locale_;
        locale_ = nullptr;
    }
    void SetUp() override
    {
        if (!locale_->Available())
            GTEST_SKIP() << test::TCommaLocale::Missing();
    }
    static test::TCommaLocale* locale_;
};
test::TCommaLocale* CliCommaLocale::locale_ = nullptr;

TEST_F(CliCommaLocale, ACommaLocaleReadsCommasAndWritesPoints)
{
    // glibc's newlocale keeps a copy of LOCPATH that it never frees; under LeakSanitizer that is not ours.
    const auto env = [&](Env vars) {
        vars["LOCPATH"] = locale_->Folder().string();
        vars["ASAN_OPTIONS"] = "detect_leaks=0";
        return vars;
    };
    const auto firstLine = [](const Result& r) { return r.out.substr(0, r.out.find("\r\n")); };
    const std::vector<std::string> args = {"--set", "StartpointX=50,5", "--set", "StartpointZ=2.5"};

    const Result lang = Cli(args, env({{"LANG", "de_DE.UTF-8"}}));
    EXPECT_EQ(lang.exit, 0);
    // With "," as separator "2.5" is unreadable and takes the fallback 0, as in the window, and is warned about;
    // the program's numbers are written with ".".
    EXPECT_EQ(lang.err, "cylgen-cli: warning: StartpointZ \"2.5\" is not a number; 0 is used\n");
    EXPECT_EQ(firstLine(lang), "(Start Point X50.5000 Z0.0000)");
    EXPECT_FALSE(test::HasDecimalComma(lang.out));

    EXPECT_EQ(firstLine(Cli(args, env({{"LC_NUMERIC", "de_DE.UTF-8"}, {"LANG", "C.UTF-8"}}))),
              "(Start Point X50.5000 Z0.0000)");
    // LC_ALL wins; with "." the "," of "50,5" is dropped by the lenient reader.
    EXPECT_EQ(firstLine(Cli(args, env({{"LC_ALL", "C.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}))),
              "(Start Point X505.0000 Z2.5000)");
    EXPECT_EQ(firstLine(Cli(With(args, {"--decimal-separator", "."}), env({{"LANG", "de_DE.UTF-8"}}))),
              "(Start Point X505.0000 Z2.5000)");
}

TEST_F(CliCommaLocale, AProgramGeneratedUnderACommaLocaleRunsInTheInterpreter)
{
    ASSERT_TRUE(test::Rs274Available()) << "install the Debian package linuxcnc-uspace (make deps)";
    const Result r =
        Cli({"--set", "StartpointX=50,5", "--set", "EndpointX=48,25", "--set", "EndpointZ=-30,5", "--set",
             "Feedrate=120,5", "--set", "NumberofFooterLines=1", "--set", "FooterLine0=M30"},
            {{"LOCPATH", locale_->Folder().string()}, {"LC_ALL", "de_DE.UTF-8"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_FALSE(test::HasDecimalComma(r.out));
    EXPECT_NE(r.out.find("\r\nF120.5\r\n"), std::string::npos);
    const test::RunResult run = test::RunRs274Text(r.out);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Errors, std::vector<std::string>{});
    EXPECT_GT(run.Moves.size(), 10u);
}

TEST(CliProcess, AFailedGenerationPrintsTheLinesBeforeItAndTheErrorBoxText)
{
    const Result zero = Cli(With(WorkedExampleArgs, {"--set", "RoughingDOC=0"}));
    EXPECT_EQ(zero.exit, 1);
    EXPECT_EQ(zero.out, CrLf({"N10 (Start Point X50.0000 Z0.0000)", "N20 (End Point X48.0000 Z-30.0000)",
                              "N30 (Clearances X1.00 Z1.00)", "N40 (Depth of Cut    Roughing:0.00    Finish:0.05)"}));
    EXPECT_EQ(zero.err, "cylgen-cli: Floating point division by zero.\n");

    // Nothing to rough either: the other message.
    const Result nothing = Cli({"--set", "StartpointX=0.05", "--set", "RoughingDOC=0"});
    EXPECT_EQ(nothing.exit, 1);
    EXPECT_EQ(nothing.err, "cylgen-cli: Invalid floating point operation.\n");
}

TEST(CliProcess, OutputFileIsReplacedWholeOrNotAtAll)
{
    TempDir dir;
    const std::string nc = dir / "part.nc";
    WriteBytes(nc, "old program\r\n");

    const Result ok = Cli(With(WorkedExampleArgs, {"--output", nc}));
    EXPECT_EQ(ok.exit, 0);
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(ok.err, "");
    EXPECT_EQ(ReadBytes(nc), Cli(WorkedExampleArgs).out);

    // A failed generation writes nothing: the old program stays.
    WriteBytes(nc, "old program\r\n");
    const Result failed = Cli(With(WorkedExampleArgs, {"--set", "RoughingDOC=0", "--output", nc}));
    EXPECT_EQ(failed.exit, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "cylgen-cli: Floating point division by zero.\n");
    EXPECT_EQ(ReadBytes(nc), "old program\r\n");

    const Result missing = Cli({"--output", dir / "missing/part.nc"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(missing.err,
              "cylgen-cli: Cannot create file \"" + (dir / "missing/part.nc") + "\". No such file or directory.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(CliProcess, WriteSettingsSavesTheFinalInputs)
{
    TempDir dir;
    const std::string ini = dir / "new.ini";
    const Result r = Cli({"--set", "StartpointX=50", "--set", "Units=7", "--set", "NumberofFooterLines=1", "--set",
                          "FooterLine0=m30\nm2", "--write-settings", ini});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.err, "");
    // The footer line holding a line break is two lines, in the program and in the file alike.
    EXPECT_NE(r.out.find("\r\n(Footer)\r\nM30\r\nM2\r\n"), std::string::npos);
    const TGCodeInputs saved = LoadSettings(ini);
    EXPECT_EQ(saved.StartpointX, "50");
    EXPECT_EQ(saved.Units, 1);
    EXPECT_EQ(saved.Footer, (std::vector<std::string>{"m30", "m2"}));
    EXPECT_EQ(ReadBytes(ini).substr(0, 11), "[Quorvel]\r\n");

    // The settings are saved even when the program cannot be generated, as the window saves at exit.
    const Result zero = Cli({"--set", "RoughingDOC=0", "--write-settings", ini});
    EXPECT_EQ(zero.exit, 1);
    EXPECT_EQ(LoadSettings(ini).RoughingDOC, "0");
}

TEST(CliProcess, AFailedSettingsWriteNamesTheFullPath)
{
    TempDir dir;
    const Result absolute = Cli({"--write-settings", dir / "missing/Data.ini"});
    EXPECT_EQ(absolute.exit, 1);
    EXPECT_EQ(absolute.err,
              "cylgen-cli: Unable to write to " + (dir / "missing/Data.ini") + ". No such file or directory.\n");
    EXPECT_EQ(absolute.out, Generated(TGCodeInputs{}));  // the program itself was written

    std::filesystem::create_directory(dir / "Data.ini");
    const Result relative = CliIn(dir.path().string(), {"--write-settings", "Data.ini"});
    EXPECT_EQ(relative.exit, 1);
    EXPECT_EQ(relative.err, "cylgen-cli: Unable to write to " + (dir / "Data.ini") + ". Is a directory.\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "Data.ini"));
}

TEST(CliProcess, BadCommandLinesExitWithTwoAndAPointerToTheHelp)
{
    TempDir dir;
    const std::vector<std::string> bad[] = {
        {"--bogus"},
        {"--set", "StartpointX"},
        {"--set", "StartX=5"},
        {"--set"},
        {"extra"},
        {"--decimal-separator", ",,"},
        {"--output", "a", "--output", "b"},
        {"--settings", dir / "missing.ini"},  // a named settings file must be there
        {"--settings", dir.path().string()},
    };
    for (const auto& args : bad) {
        const Result r = Cli(args);
        EXPECT_EQ(r.exit, 2) << args.front();
        EXPECT_EQ(r.out, "") << args.front();
        EXPECT_EQ(r.err.rfind("cylgen-cli: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), TryHelp) << r.err;
    }
    EXPECT_NE(Cli({"--settings", dir / "missing.ini"}).err.find("No such file or directory"), std::string::npos);
}

// Command lines as a script writes them, with what each gives on the two streams and the exit status.
struct CommandLineCase {
    std::vector<std::string> args;
    std::string out;  // "PROGRAM": the worked example's program; "HELP": the help text; else exactly this
    std::string err;
    int exit;
};

TEST(CliProcess, CommandLinesAsGnuToolsTakeThem)
{
    TempDir dir;
    const std::string job = dir / "job.ini";
    std::string jobText = "[Quorvel]\r\n";
    for (std::size_t i = 0; i + 1 < WorkedExampleArgs.size(); i += 2)
        jobText += WorkedExampleArgs[i + 1] + "\r\n";
    WriteBytes(job, jobText);
    const std::string nc = dir / "job.nc";
    const std::string refused = "cylgen-cli: ";
    const CommandLineCase cases[] = {
        {{"-h"}, "HELP", "", 0},
        {{"--he"}, "HELP", "", 0},
        {{"-V"}, "cylgen-cli " + std::string(Version) + "\n", "", 0},
        {{"--settings", job}, "PROGRAM", "", 0},
        {{"--sett", job, "--"}, "PROGRAM", "", 0},
        {{"--settings=" + job, "--output", "-"}, "PROGRAM", "", 0},
        {{"--settings", job, "--decimal-separator", ".", "--out=-"}, "PROGRAM", "", 0},
        {{"--", "--settings", job}, "", refused + "unexpected argument \"--settings\"\n" + TryHelp, 2},
        {{"--settings", job, "-"}, "", refused + "unexpected argument \"-\"\n" + TryHelp, 2},
        {{"--s", job}, "", refused + "option \"--s\" is ambiguous: --settings, --set, --svg\n" + TryHelp, 2},
        {{"--bogus"}, "", refused + "unknown option \"--bogus\"\n" + TryHelp, 2},
        {{"-o", nc}, "", refused + "unknown option \"-o\"\n" + TryHelp, 2},
        {{"--settings"}, "", refused + "--settings needs a value\n" + TryHelp, 2},
        {{"--version=2"}, "", refused + "--version takes no value\n" + TryHelp, 2},
        {{"--settings", job, "--decimal-separator", "0"},
         "",
         refused + "--decimal-separator must be \".\" or \",\", not \"0\"\n" + TryHelp,
         2},
        {{"--settings", job, "--decimal-separator", "X"},
         "",
         refused + "--decimal-separator must be \".\" or \",\", not \"X\"\n" + TryHelp,
         2},
        {{"--settings", job, "--output", dir / "./job.ini"},
         "",
         refused + "--settings \"" + job + "\" and --output \"" + (dir / "./job.ini") + "\" are the same file\n" +
             TryHelp,
         2},
        {{"--settings", job, "--output", nc, "--svg", nc},
         "",
         refused + "--output \"" + nc + "\" and --svg \"" + nc + "\" are the same file\n" + TryHelp,
         2},
        {{"--settings", job, "--output", nc, "--write-settings", nc},
         "",
         refused + "--output \"" + nc + "\" and --write-settings \"" + nc + "\" are the same file\n" + TryHelp,
         2},
    };
    const std::string program = CrLf(test::WorkedExampleLines);
    const std::string help = Cli({"--help"}).out;
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += " " + a;
        const Result r = Cli(c.args);
        EXPECT_EQ(r.exit, c.exit) << joined;
        EXPECT_EQ(r.out, c.out == "PROGRAM" ? program : c.out == "HELP" ? help : c.out) << joined;
        EXPECT_EQ(r.err, c.err) << joined;
    }
    // The refused command lines touched no file.
    EXPECT_EQ(ReadBytes(job), jobText);
    EXPECT_FALSE(std::filesystem::exists(nc));
}

TEST(CliProcess, SettingsFromStandardInput)
{
    TempDir dir;
    const std::string job = dir / "job.ini";
    WriteBytes(job, "[Quorvel]\r\nStartpointX=50\r\nNumberLines=1\r\n");
    Invocation run;
    run.args = {"--settings", "-", "--set", "StartpointZ=2"};
    run.stdinPath = job;
    const Result r = Execute(run);
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, 36), "N10 (Start Point X50.0000 Z2.0000)\r\n");

    // Standard input read as the settings and saved as a file.
    run.args = {"--settings", "-", "--output", dir / "out.nc", "--write-settings", dir / "saved.ini"};
    const Result saved = Execute(run);
    EXPECT_EQ(saved.exit, 0);
    EXPECT_EQ(saved.out, "");
    EXPECT_EQ(LoadSettings(dir / "saved.ini").StartpointX, "50");
    EXPECT_EQ(ReadBytes(dir / "out.nc").substr(0, 36), "N10 (Start Point X50.0000 Z0.0000)\r\n");
}

TEST(CliProcess, ATerminalIsShownControlCharactersEscaped)
{
    TempDir dir;
    WriteBytes(dir / "job.ini", "[Quorvel]\r\n");
    const std::vector<std::string> args = {
        "--settings", dir / "job.ini", "--set", "NumberofHeaderLines=1", "--set", "HeaderLine0=c\x1b[2Jd\x0c"};
    // A pipe or a file gets the line as it is stored.
    const Result piped = Cli(args);
    EXPECT_EQ(piped.exit, 0);
    EXPECT_NE(piped.out.find("\r\nC\x1b[2JD\x0c\r\n"), std::string::npos);

    Invocation run;
    run.args = args;
    run.terminal = true;
    const Result shown = Execute(run);
    EXPECT_EQ(shown.exit, 0);
    EXPECT_EQ(shown.err, "");
    EXPECT_NE(shown.out.find("\r\nC^[[2JD^L\r\n"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(shown.out.size(), piped.out.size() + 2);  // each of the two characters became two
}

TEST(CliProcess, HelpAndVersionGoToStandardOutput)
{
    const Result help = Cli({"--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(Usage, 0), 0u);
    EXPECT_NE(help.out.find("--write-settings FILE"), std::string::npos);
    EXPECT_NE(help.out.find("--svg FILE"), std::string::npos);

    const Result version = Cli({"--version"});
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out, "cylgen-cli " + std::string(Version) + "\n");
    EXPECT_EQ(version.err, "");
}

#ifdef CYLGEN_CLI_SVG

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The flagged moves' colour in the picture (the legend shows it too).
const std::string FlaggedStroke = "stroke=\"#dc0000\"";

TEST(CliSvg, WritesThePictureOfTheProgramBesideIt)
{
    TempDir dir;
    const std::string svg = dir / "part.svg";
    WriteBytes(svg, "old picture");
    // No QT_QPA_PLATFORM and no display: the picture is drawn headless, texts included.
    const Result r = Cli(With(WorkedExampleArgs, {"--svg", svg}));
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Cli(WorkedExampleArgs).out);
    const std::string picture = ReadBytes(svg);
    EXPECT_EQ(picture.rfind("<?xml", 0), 0u);
    EXPECT_TRUE(QSvgRenderer(QByteArray::fromStdString(picture)).isValid());
    EXPECT_TRUE(Contains(picture, "viewBox=\"0 0 1200 800\""));
    EXPECT_TRUE(Contains(picture, "Roughing passes: 5"));
    // Safe to cut; the controller check's finding stands in the list: the worked example has no program end.
    EXPECT_TRUE(Contains(picture, "add M30 to the footer"));
    EXPECT_FALSE(Contains(picture, "rapid move through material"));

    // The stock comes from the final inputs: a header line that rapids into it is flagged.
    const Result flagged = Cli(
        With(WorkedExampleArgs, {"--set", "NumberofHeaderLines=1", "--set", "HeaderLine0=G0 X0 Z-10", "--svg", svg}));
    EXPECT_EQ(flagged.exit, 0);
    const std::string red = ReadBytes(svg);
    EXPECT_GT(Count(red, FlaggedStroke), Count(picture, FlaggedStroke));
    EXPECT_TRUE(Contains(red, "rapid move through material"));
}

TEST(CliSvg, DrawsHeadlessWhateverPlatformTheEnvironmentNames)
{
    TempDir dir;
    // Platforms that cannot start here (no display) or do not exist: the picture is drawn all the same, and
    // the settings after it are written.
    for (const char* platform : {"xcb", "wayland", "nosuchplatform", "offscreen"}) {
        const std::string svg = dir / (std::string(platform) + ".svg");
        const std::string ini = dir / (std::string(platform) + ".ini");
        const Result r = Cli(With(WorkedExampleArgs, {"--output", dir / "q.nc", "--svg", svg, "--write-settings", ini}),
                             {{"QT_QPA_PLATFORM", platform}, {"WAYLAND_DISPLAY", "wayland-nowhere"}});
        EXPECT_EQ(r.exit, 0) << platform;
        EXPECT_EQ(r.err, "") << platform;
        EXPECT_TRUE(QSvgRenderer(QByteArray::fromStdString(ReadBytes(svg))).isValid()) << platform;
        EXPECT_EQ(LoadSettings(ini).StartpointX, "50") << platform;
    }
}

TEST(CliSvg, AFailureLeavesNoPicture)
{
    TempDir dir;
    const std::string svg = dir / "part.svg";
    WriteBytes(svg, "old picture");

    // A failed generation draws nothing: the old picture stays.
    const Result zero = Cli(With(WorkedExampleArgs, {"--set", "RoughingDOC=0", "--svg", svg}));
    EXPECT_EQ(zero.exit, 1);
    EXPECT_EQ(zero.err, "cylgen-cli: Floating point division by zero.\n");
    EXPECT_EQ(ReadBytes(svg), "old picture");

    const Result missing = Cli({"--svg", dir / "missing/part.svg"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(missing.err,
              "cylgen-cli: Cannot create file \"" + (dir / "missing/part.svg") + "\". No such file or directory.\n");
    EXPECT_EQ(missing.out, Generated(TGCodeInputs{}));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // A folder where the file should be: nothing replaces it and no temporary file is left.
    std::filesystem::create_directory(dir / "folder.svg");
    const Result folder = Cli({"--svg", dir / "folder.svg"});
    EXPECT_EQ(folder.exit, 1);
    EXPECT_EQ(folder.err.rfind("cylgen-cli: Cannot create file \"" + (dir / "folder.svg") + "\". ", 0), 0u)
        << folder.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.svg"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.svg"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u);  // part.svg and folder.svg
}

TEST(CliSvg, WithoutItsModuleThePictureIsAFailureAndTheProgramStillWritten)
{
    TempDir dir;
    const std::string exe = dir / "cylgen-cli";
    std::filesystem::copy_file(CliPath(), exe);
    const Result r = RunExe(exe, {"--svg", dir / "part.svg"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.rfind("cylgen-cli: --svg cannot be used: the picture module is missing (" +
                              (dir / "cylgen-cli-svg.so") + ": not found; ",
                          0),
              0u)
        << r.err;
    EXPECT_EQ(r.out, Generated(TGCodeInputs{}));
    EXPECT_FALSE(std::filesystem::exists(dir / "part.svg"));
}

#endif

// --check and --check-file: the findings of both checks on standard error, in line order, and exit 3 when
// a move is flagged or a controller would refuse the program.
struct CheckCase {
    const char* Name;
    std::vector<std::string> Args;  // after the worked example's inputs
    int Exit;
    std::string Err;
};

TEST(CliCheck, PrintsTheFindingsOfBothChecksAndExitsWithThree)
{
    const std::string runnable = "--set=NumberofHeaderLines=1";
    const CheckCase cases[] = {
        {"the worked example has no program end",
         {"--check"},
         3,
         "cylgen-cli: line 9 (N90): warning: F1 per minute (less than 5 mm a minute) gives 187.25 min of cutting: "
         "is it meant per revolution (G95)?\n"
         "cylgen-cli: line 12 (N120): warning: feed move with the spindle not started (no M3 or M4 before it); add "
         "e.g. S800 M3 to the header\n"
         "cylgen-cli: line 39: the program has no end (M2 or M30), which a controller refuses; add M30 to the "
         "footer\n"},
        {"a warning alone leaves 0",
         {"--check", "--set", "NumberofFooterLines=1", "--set", "FooterLine0=m30"},
         0,
         "cylgen-cli: line 9 (N90): warning: F1 per minute (less than 5 mm a minute) gives 187.25 min of cutting: "
         "is it meant per revolution (G95)?\n"
         "cylgen-cli: line 12 (N120): warning: feed move with the spindle not started (no M3 or M4 before it); add "
         "e.g. S800 M3 to the header\n"},
        {"a runnable program",
         {"--check", runnable, "--set", "HeaderLine0=s800 m3", "--set", "NumberofFooterLines=1", "--set",
          "FooterLine0=m30", "--set", "Feedrate=100"},
         0,
         ""},
        {"a flagged move",
         {"--check", runnable, "--set", "HeaderLine0=g0 x0 z-10", "--set", "NumberofFooterLines=1", "--set",
          "FooterLine0=m30"},
         3,
         "cylgen-cli: line 6 (N60): rapid move through material\n"
         "cylgen-cli: line 6 (N60): note: X before any G7/G8; read as a radius\n"
         "cylgen-cli: line 10 (N100): rapid move through material\n"
         "cylgen-cli: line 11 (N110): warning: F1 per minute (less than 5 mm a minute) gives 187.25 min of cutting: "
         "is it meant per revolution (G95)?\n"
         "cylgen-cli: line 14 (N140): warning: feed move with the spindle not started (no M3 or M4 before it); add "
         "e.g. S800 M3 to the header\n"},
        {"feed per revolution without a spindle speed",
         {"--check", "--set", "FeedRateMode=1", "--set", "NumberofFooterLines=1", "--set", "FooterLine0=m30"},
         3,
         "cylgen-cli: line 12 (N120): feed per revolution (G95) with no spindle speed, which a controller refuses; "
         "add e.g. S800 M3 to the header\n"},
        {"a failed generation is not checked",
         {"--check", "--set", "RoughingDOC=0"},
         1,
         "cylgen-cli: Floating point division by zero.\n"},
    };
    for (const auto& c : cases) {
        const Result r = Cli(With(WorkedExampleArgs, c.Args));
        EXPECT_EQ(r.exit, c.Exit) << c.Name;
        EXPECT_EQ(r.err, c.Err) << c.Name;
        if (c.Exit != 1) {
            EXPECT_EQ(r.out.substr(0, 36), "N10 (Start Point X50.0000 Z0.0000)\r\n") << c.Name;
        }
    }
}

TEST(CliCheck, ChecksAProgramFileOrStandardInputWithoutGenerating)
{
    TempDir dir;
    std::string program =
        Cli(With(WorkedExampleArgs, {"--set", "NumberofFooterLines=1", "--set", "FooterLine0=m30"})).out;
    // Edited by hand: the feed is now 0, and a comma has crept into a number.
    program.replace(program.find("N90 F1\r\n"), 8, "N90 F0\r\n");
    program.replace(program.find("X49.5000"), 8, "X49,5000");
    const std::string nc = dir / "edited.nc";
    WriteBytes(nc, program);
    const std::string expected =
        "cylgen-cli: line 12 (N120): feed move with feed 0, which a controller refuses; enter a feed above 0\n"
        "cylgen-cli: line 16 (N160): decimal comma in \"X49,5000\": a controller reads only \".\" as the decimal "
        "point; write \"X49.5000\"\n"
        "cylgen-cli: line 17 (N170): feed move with feed 0, which a controller refuses; enter a feed above 0\n";

    const Result file = Cli(With(WorkedExampleArgs, {"--check-file", nc}));
    EXPECT_EQ(file.exit, 3);
    EXPECT_EQ(file.out, "");
    // The same refusal on the lines that follow is told once.
    EXPECT_EQ(file.err, expected);

    Invocation piped;
    piped.args = With(WorkedExampleArgs, {"--check-file", "-"});
    piped.stdinPath = nc;
    const Result in = Execute(piped);
    EXPECT_EQ(in.exit, 3);
    EXPECT_EQ(in.err, file.err);

    // The stock comes from the inputs: a hand-written rapid into it is flagged, with no block number.
    WriteBytes(nc, "G7 G0 X60 Z1\r\nG0 X40 Z-10\r\nM30\r\n");
    const Result flagged = Cli(With(WorkedExampleArgs, {"--check-file", nc}));
    EXPECT_EQ(flagged.exit, 3);
    EXPECT_EQ(flagged.err, "cylgen-cli: stock from the --set lines and the settings in use\n"
                           "cylgen-cli: line 2: rapid move through material\n");

    WriteBytes(nc, "G7 G0 X60 Z1\r\nM3 S800\r\nG1 X49 Z-10 F100\r\nM30\r\n");
    const Result clean = Cli(With(WorkedExampleArgs, {"--check-file", nc}));
    EXPECT_EQ(clean.exit, 0);
    EXPECT_EQ(clean.err, "");
}

TEST(CliCheck, AProgramFileThatCannotBeUsedIsABadCommandLine)
{
    TempDir dir;
    const std::vector<std::string> bad[] = {
        {"--check-file", dir / "missing.nc"},
        {"--check-file", dir.path().string()},
        {"--check-file", dir / "a.nc", "--output", dir / "b.nc"},
        {"--check=yes"},
    };
    for (const auto& args : bad) {
        const Result r = Cli(args);
        EXPECT_EQ(r.exit, 2) << args.front();
        EXPECT_EQ(r.err.rfind("cylgen-cli: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), TryHelp) << r.err;
    }
}

TEST(CliProcess, AFullStandardOutputIsAFailure)
{
    const Result r = CliToFile("/dev/full", {});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "cylgen-cli: Unable to write to standard output. No space left on device.\n");
}

// `make run` in a build folder without Data.ini: the example job is copied beside the executable and, with no
// display, its program printed: the worked example. A Data.ini that is there already is used and never replaced.
TEST(CliProcess, MakeRunStartsFromTheExampleJobOnlyWhenThereIsNoDataIni)
{
    if (!Emulator().empty())
        GTEST_SKIP() << "tools/run.sh starts cylgen-cli itself, which runs only where the kernel runs it (no emulator)";
    TempDir dir;
    std::filesystem::copy_file(CliPath(), dir / "cylgen-cli");
    Invocation run;
    run.exe = "/bin/bash";
    run.args = {CYLGEN_RUN_SCRIPT, dir.path().string()};

    const Result first = Execute(run);
    EXPECT_EQ(first.exit, 0);
    EXPECT_EQ(first.out, CrLf(test::WorkedExampleLines));
    EXPECT_EQ(ReadBytes(dir / "Data.ini"), ReadBytes(CYLGEN_EXAMPLE_SETTINGS));

    const std::string own = "[Quorvel]\r\nStartpointX=60\r\nNumberLines=1\r\n";
    WriteBytes(dir / "Data.ini", own);
    const Result second = Execute(run);
    EXPECT_EQ(second.exit, 0);
    EXPECT_EQ(second.out.substr(0, 36), "N10 (Start Point X60.0000 Z0.0000)\r\n");
    EXPECT_EQ(ReadBytes(dir / "Data.ini"), own);
}

// Settings files the command line cannot use say so; nothing waits on a pipe or a device. Each run has a
// time limit, so a run that hangs fails.
TEST(CliSettingsFiles, APipeOrDeviceIsNoSettingsFileAndNothingWaitsOnIt)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0644), 0);
    WriteBytes(dir / "none.ini", "[Quorvel]\r\n");
    const auto limited = [&](const std::string& exe, std::vector<std::string> args) {
        Invocation run;
        run.starter = {"/usr/bin/timeout", "20"};
        run.exe = exe;
        run.args = std::move(args);
        return Execute(run);
    };
    const std::string notRegular = "Not a regular file";
    for (const std::string& path : {dir / "fifo.ini", std::string("/dev/null")}) {
        // Named with --settings: a command line that cannot be used. The null device is no such file: it reads
        // as an empty settings file, as every tool reads it.
        const Result settings = limited(CliPath(), {"--settings", path});
        if (path == "/dev/null") {
            EXPECT_EQ(settings.exit, 0);
            EXPECT_EQ(settings.err, "");
            EXPECT_EQ(settings.out, limited(CliPath(), {"--settings", dir / "none.ini"}).out);
        } else {
            EXPECT_EQ(settings.exit, 2) << path;
            EXPECT_EQ(settings.out, "") << path;
            EXPECT_NE(settings.err.find("\"" + path + "\": " + notRegular), std::string::npos) << settings.err;
        }
        // Saved onto: the program is written, the save is refused.
        const Result save = limited(CliPath(), {"--settings", dir / "none.ini", "--write-settings", path});
        EXPECT_EQ(save.exit, 1) << path;
        EXPECT_EQ(save.err, "cylgen-cli: Unable to write to " + path + ". " + notRegular + ".\n");
    }
    EXPECT_EQ(limited(CliPath(), {"--settings", dir / "none.ini", "--write-settings", "/dev/stdout"}).exit, 1);
    // Data.ini beside the executable: the program is not written from fallbacks the user did not choose.
    const std::string exe = dir / "cylgen-cli";
    std::filesystem::copy_file(CliPath(), exe);
    ASSERT_EQ(::mkfifo((dir / "Data.ini").c_str(), 0644), 0);
    const Result beside = limited(exe, {});
    EXPECT_EQ(beside.exit, 1);
    EXPECT_EQ(beside.out, "");
    EXPECT_EQ(beside.err,
              "cylgen-cli: cannot read the settings file \"" + (dir / "Data.ini") + "\": " + notRegular + "\n");
}

TEST(CliSettingsFiles, AFileOverTheReadLimitIsRefusedWithItsReason)
{
    TempDir dir;
    const std::string big = dir / "big.ini";
    WriteBytes(dir / "none.ini", "[Quorvel]\r\n");
    WriteBytes(big, "[Quorvel]\r\nStartpointX=5\r\n");
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>((std::size_t(256) << 20) + 1)), 0);
    const Result read = Cli({"--settings", big});
    EXPECT_EQ(read.exit, 2);
    EXPECT_EQ(read.out, "");
    EXPECT_NE(read.err.find("\"" + big + "\": File is larger than 256 MiB"), std::string::npos) << read.err;
    const Result save = Cli({"--settings", dir / "none.ini", "--write-settings", big});
    EXPECT_EQ(save.exit, 1);
    EXPECT_EQ(save.err, "cylgen-cli: Unable to write to " + big + ". File is larger than 256 MiB.\n");
}

TEST(CliSettingsFiles, AFileWithoutTheSectionIsWarnedAboutAndTheProgramStillWritten)
{
    TempDir dir;
    WriteBytes(dir / "none.ini", "");
    const std::pair<std::string, std::string> cases[] = {
        {"misspelt.ini", "[Quorvell]\r\nStartpointX=5\r\n"},
        {"program.nc", "G00 X5 Z1\r\nG01 Z-30\r\n"},
        {"empty.ini", ""},
    };
    for (const auto& [name, text] : cases) {
        WriteBytes(dir / name, text);
        const Result r = Cli({"--settings", dir / name});
        EXPECT_EQ(r.exit, 0) << name;
        EXPECT_EQ(r.out, Generated(TGCodeInputs{})) << name;
        EXPECT_EQ(r.err, "cylgen-cli: warning: " + (dir / name) +
                             " has no [Quorvel] section; every input takes its fallback\n")
            << name;
    }
    WriteBytes(dir / "ok.ini", "[Other]\r\n[quorvel]\r\n");
    EXPECT_EQ(Cli({"--settings", dir / "ok.ini"}).err, "");
}

TEST(CliSettingsFiles, EachInputThatIsNotReadAsWrittenIsWarnedAbout)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string w = "cylgen-cli: warning: ";
    const Case cases[] = {
        {{"--set", "Feedrate=abc"}, w + "Feedrate \"abc\" is not a number; 1 is used\n"},
        {{"--set", "Feedrate=2.5mm"}, ""},  // read leniently, but as the number it shows
        {{"--set", "Feedrate= 0.2 "}, ""},
        {{"--set", "Feedrate=1,5"}, w + "Feedrate \"1,5\" is read as 15\n"},
        {{"--set", "StartpointX=50.5", "--decimal-separator", ","},
         w + "StartpointX \"50.5\" is not a number; 0 is used\n"},
        {{"--set", "StartpointX=50,5", "--decimal-separator", ","}, ""},
        {{"--set", "FinishDOC=", "--set", "RoughingDOC=1e999"},
         w + "RoughingDOC \"1e999\" is not a number; 0.5 is used\n" + w +
             "FinishDOC \"\" is not a number; 0.05 is used\n"},
        {{"--set", "FinishDOC=", "--decimal-separator", ","}, w + "FinishDOC \"\" is not a number; 0,05 is used\n"},
        // A text that falls back to the number it shows is read as written: the fallbacks' own "1.0" with ",".
        {{"--set", "Feedrate=1.0", "--set", "FinishDOC=0.050", "--decimal-separator", ","}, ""},
        {{"--set", "LineNumberIncrement=ten"}, w + "LineNumberIncrement \"ten\" is not a whole number; 1 is used\n"},
        {{"--set", "LineNumberIncrement=0"}, w + "LineNumberIncrement \"0\" is below 1; 1 is used\n"},
        {{"--set", "LineNumberIncrement=$A"}, ""},
    };
    TempDir dir;
    WriteBytes(dir / "Data.ini", "[Quorvel]\r\n");
    for (const auto& c : cases) {
        const Result r = Cli(With({"--settings", dir / "Data.ini"}, c.args));
        EXPECT_EQ(r.exit, 0) << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[1];
        EXPECT_NE(r.out, "") << c.args[1];
    }
}

// Beside the executable when its folder is writable; otherwise in the user's configuration folder, which
// starts from the file beside the executable. The runs as root cannot be refused a folder, so they run as nobody.
TEST(CliSettingsFiles, SettingsLiveBesideTheExecutableOrInTheUsersConfigurationFolder)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    std::filesystem::create_directory(dir / "bin");  // root's: nobody cannot write it
    std::filesystem::create_directory(dir / "home");
    ASSERT_EQ(::chown((dir / "home").c_str(), 65534, 65534), 0);
    const std::string exe = dir / "bin/cylgen-cli";
    std::filesystem::copy_file(CliPath(), exe);
    const std::string seed = "[Other]\r\nk=v\r\n[Quorvel]\r\nStartpointX=50\r\n";
    WriteBytes(dir / "bin/Data.ini", seed);
    const auto asNobody = [&](std::vector<std::string> args, Env env) {
        Invocation run;
        run.starter = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        run.exe = exe;
        run.args = std::move(args);
        run.env = std::move(env);
        return Execute(run);
    };
    const Env home = {{"HOME", dir / "home"}};
    const std::string config = dir / "home/.config/cylgen/Data.ini";

    EXPECT_NE(asNobody({"--help"}, home).out.find(config), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "home/.config"));  // naming it creates nothing

    // The first start takes the file beside the executable as its starting point, whole.
    const Result first = asNobody({}, home);
    EXPECT_EQ(first.exit, 0) << first.err;
    EXPECT_EQ(first.out.substr(0, 32), "(Start Point X50.0000 Z0.0000)\r\n");
    EXPECT_EQ(ReadBytes(config), seed);
    // From then on the user's own file is used.
    WriteBytes(config, "[Quorvel]\r\nStartpointX=60\r\n");
    EXPECT_EQ(asNobody({}, home).out.substr(0, 32), "(Start Point X60.0000 Z0.0000)\r\n");
    EXPECT_EQ(ReadBytes(dir / "bin/Data.ini"), seed);

    // XDG_CONFIG_HOME, when set, names the configuration folder.
    std::filesystem::create_directory(dir / "xdg");
    ASSERT_EQ(::chown((dir / "xdg").c_str(), 65534, 65534), 0);
    const Result xdg = asNobody({"--help"}, {{"HOME", dir / "home"}, {"XDG_CONFIG_HOME", dir / "xdg"}});
    EXPECT_NE(xdg.out.find(dir / "xdg/cylgen/Data.ini"), std::string::npos) << xdg.out;

    // A writable folder keeps the file beside the executable, exactly as before.
    const Result root = RunExe(exe, {"--help"});
    EXPECT_NE(root.out.find(dir / "bin/Data.ini"), std::string::npos) << root.out;
}

// --check-file with no settings file at all (a fresh home, nothing beside the executable): a program is judged
// by the job its own opening comments state.
struct JobKind {
    const char* Name;
    const char* Start[2];  // X, Z
    const char* End[2];
    int Units, Mode;
    bool Numbered, Header;
};

const JobKind JobKinds[] = {
    {"turning towards the chuck, mm, diameter, numbered", {"50", "0"}, {"48", "-30"}, 0, 0, true, true},
    {"turning towards the tailstock, inch, radius", {"2", "-1.5"}, {"1.8", "0"}, 1, 1, false, true},
    {"boring towards the chuck, inch, diameter, numbered", {"0.8", "0"}, {"1", "-1.2"}, 1, 0, true, false},
    {"boring towards the tailstock, mm, radius", {"10", "-30"}, {"12", "0"}, 0, 1, false, false},
    {"turning, negative X, mm, diameter", {"-50", "5"}, {"-48", "-25"}, 0, 0, false, true},
    {"turning towards the tailstock, mm, diameter, numbered", {"50", "-30"}, {"48", "0"}, 0, 0, true, false},
};

// The inputs of a job kind, their numbers written with the separator they are read with.
TGCodeInputs JobInputs(const JobKind& kind, DecimalSeparator sep = U'.')
{
    TGCodeInputs in = test::WorkedExample();
    in.StartpointX = kind.Start[0];
    in.StartpointZ = kind.Start[1];
    in.EndpointX = kind.End[0];
    in.EndpointZ = kind.End[1];
    in.Units = kind.Units;
    in.MeasurementMode = kind.Mode;
    in.NumberLines = kind.Numbered;
    in.RoughingDOC = kind.Units == 1 ? "0.05" : "0.5";
    // Clearances in the job's units: an inch of X clearance would take a boring bar past the centre of a bore
    // of 0.8 in.
    in.ClearanceX = in.ClearanceZ = kind.Units == 1 ? "0.04" : "1";
    in.FinishDOC = kind.Units == 1 ? "0.005" : "0.05";
    // Runnable: feed per revolution with a spindle speed in the header, or feed per minute without one.
    in.FeedRateMode = kind.Header ? 1 : 0;
    in.Feedrate = kind.Header ? (kind.Units == 1 ? "0.006" : "0.15") : "100";
    if (kind.Header)
        in.Header = {"T1 M6", "S800 M3"};
    in.Footer = {"M5", "M30"};
    for (std::string* number : {&in.RoughingDOC, &in.FinishDOC, &in.Feedrate, &in.StartpointX, &in.StartpointZ,
                                &in.EndpointX, &in.EndpointZ, &in.ClearanceX, &in.ClearanceZ})
        std::replace(number->begin(), number->end(), '.', static_cast<char>(sep));
    return in;
}

// The program with the feed of its second roughing pass turned into a rapid, straight through the stock.
std::string WithRapidRoughingPass(std::string program)
{
    const std::size_t g01 = program.find("G01 ", program.find("(Roughing Loop 2 )"));
    program.replace(g01, 3, "G00");
    return program;
}

TEST(CliProcess, CheckFileJudgesAProgramByItsOwnJobWithNoSettingsFile)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "home");
    const Env env = {{"HOME", dir / "home"}};
    const std::string nc = dir / "part.nc";
    for (const JobKind& kind : JobKinds) {
        for (const DecimalSeparator sep : {U'.', U','}) {
            const TGCodeInputs in = JobInputs(kind, sep);
            const std::string name = std::string(kind.Name) + (sep == U',' ? ", comma" : "");
            const std::string program = Generated(in, sep);
            WriteBytes(nc, program);
            const Result good = Cli({"--check-file", nc}, env);
            EXPECT_EQ(good.exit, 0) << name << "\n" << good.err;
            EXPECT_EQ(good.err.find("rapid move"), std::string::npos) << name << "\n" << good.err;
            EXPECT_EQ(good.err.find("feed move past"), std::string::npos) << name << "\n" << good.err;

            WriteBytes(nc, WithRapidRoughingPass(program));
            const Result rapid = Cli({"--check-file", nc}, env);
            EXPECT_EQ(rapid.exit, 3) << name;
            EXPECT_EQ(rapid.err.rfind("cylgen-cli: stock from the program's opening comments\n", 0), 0u) << name << "\n"
                                                                                                         << rapid.err;
            EXPECT_NE(rapid.err.find(": rapid move through material"), std::string::npos) << name << "\n" << rapid.err;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "home/.config"));
}

TEST(CliProcess, CheckFileTakesTheSettingsNamedOnTheCommandLineOverTheProgramsComments)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "home");
    const Env env = {{"HOME", dir / "home"}};
    const std::string nc = dir / "part.nc";
    const std::string boring = dir / "boring.ini";
    TGCodeInputs bore = JobInputs(JobKinds[0]);
    bore.StartpointX = "20";
    bore.EndpointX = "22";
    SaveSettings(boring, bore);
    WriteBytes(nc, Generated(JobInputs(JobKinds[0])));

    // The boring job's stock lies where the turning program cuts.
    const Result other = Cli({"--settings", boring, "--check-file", nc}, env);
    EXPECT_EQ(other.exit, 3);
    EXPECT_EQ(other.err.rfind("cylgen-cli: stock from the settings file \"" + boring + "\"\n", 0), 0u) << other.err;
    const Result set = Cli({"--set", "StartpointX=20", "--set", "EndpointX=22", "--check-file", nc}, env);
    EXPECT_EQ(set.exit, 3);
    EXPECT_EQ(set.err.rfind("cylgen-cli: stock from the --set lines and the settings in use\n", 0), 0u) << set.err;
    EXPECT_EQ(Cli({"--check-file", nc}, env).exit, 0);
}

TEST(CliProcess, CheckFileOfAProgramWithoutAJobChecksOnlyWhatAControllerRefuses)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "home");
    const Env env = {{"HOME", dir / "home"}};
    const std::string nc = dir / "hand.nc";
    const std::string noJob = "cylgen-cli: warning: no job in the program: moves not checked against the stock\n";
    // A rapid that would cut any stock around the axis: with no job, nothing says where the stock is.
    WriteBytes(nc, "G7 G0 X60 Z1\r\nG0 X0 Z-10\r\nM30\r\n");
    const Result runs = Cli({"--check-file", nc}, env);
    EXPECT_EQ(runs.exit, 0);
    EXPECT_EQ(runs.err, noJob);
    WriteBytes(nc, "G7 G0 X60 Z1\r\nG0 X0 Z-10\r\n");
    const Result refused = Cli({"--check-file", nc}, env);
    EXPECT_EQ(refused.exit, 3);
    EXPECT_EQ(refused.err, noJob + "cylgen-cli: line 2: the program has no end (M2 or M30), which a controller "
                                   "refuses; add M30 to the footer\n");
}

// A program over the read limit is refused with the reason, by its size, before it is read; through
// standard input once the limit is passed. Nothing is judged by a part of it.
TEST(CliProcess, CheckFileRefusesAProgramOverTheReadLimit)
{
    TempDir dir;
    const std::string big = dir / "big.nc";
    WriteBytes(big, "(Start Point X50.0000 Z0.0000)\r\n");
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>((std::size_t(256) << 20) + 1)), 0);
    const Result file = Cli({"--check-file", big});
    EXPECT_EQ(file.exit, 2);
    EXPECT_EQ(file.err, "cylgen-cli: cannot read the program \"" + big + "\": File is larger than 256 MiB\n" + TryHelp);

    Invocation piped;
    piped.args = {"--check-file", "-"};
    piped.stdinPath = big;
    const Result in = Execute(piped);
    EXPECT_EQ(in.exit, 2);
    EXPECT_EQ(in.err, "cylgen-cli: cannot read the program \"-\": File is larger than 256 MiB\n" + TryHelp);
}

}  // namespace
