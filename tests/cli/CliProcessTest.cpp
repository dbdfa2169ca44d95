// cylgen-cli as a machinist's script runs it: the real executable, its streams, exit codes and files.
#include "GCode.h"
#include "Settings.h"
#include "CommaLocale.h"
#include "TempDir.h"
#include "WorkedExample.h"

#include <gtest/gtest.h>

#ifdef CYLGEN_CLI_SVG
#include <QByteArray>
#include <QSvgRenderer>
#endif

#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace cylgen;

namespace {

using Env = std::map<std::string, std::string>;

// The executable under test: a copy of the built one in a folder of its own, with its picture module beside it,
// so that a Data.ini that `make run` or the window left beside the built executable plays no part in any test.
std::string CliPath()
{
    const char* env = std::getenv("CYLGEN_CLI");
    if (env && *env)
        return env;
    static const TempDir folder;
    static const std::string copy = [] {
        std::filesystem::copy_file(CYLGEN_CLI_PATH, folder / "cylgen-cli");
#ifdef CYLGEN_CLI_SVG_MODULE
        std::filesystem::copy_file(CYLGEN_CLI_SVG_MODULE,
                                   folder / std::filesystem::path(CYLGEN_CLI_SVG_MODULE).filename().string());
#endif
        return folder / "cylgen-cli";
    }();
    return copy;
}

struct Invocation {
    std::vector<std::string> args;
    Env env;                 // the whole environment of the process, beside PATH
    std::string cwd;         // empty: the test's own
    std::string stdoutPath;  // empty: captured
    std::string exe = CliPath();
};

struct Result {
    int exit = -1;
    std::string out;
    std::string err;
};

Result Execute(const Invocation& run)
{
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> argStrings{run.exe};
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

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!run.cwd.empty() && ::chdir(run.cwd.c_str()) != 0)
            ::_exit(126);
        if (!run.stdoutPath.empty()) {
            const int fd = ::open(run.stdoutPath.c_str(), O_WRONLY);
            if (fd < 0)
                ::_exit(126);
            ::dup2(fd, 1);
        } else {
            ::dup2(outPipe[1], 1);
        }
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        ::execve(run.exe.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    Result result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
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
                          "--set", "HeaderLine0=g54", "--set", "HeaderLine1=\xC3\xBC" "ber"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_NE(r.out.find("\r\nN50 (Header)\r\nN60 G54\r\nN70 \xC3\x9C" "BER\r\nN80 (Set Absolute"),
              std::string::npos);
}

TEST(CliProcess, DecimalSeparatorFromTheOptionOrTheLocale)
{
    const auto firstLine = [](const Result& r) { return r.out.substr(0, r.out.find("\r\n")); };
    const std::vector<std::string> args = {"--set", "StartpointX=50", "--set", "StartpointZ=-2"};

    EXPECT_EQ(firstLine(Cli(With(args, {"--decimal-separator", ","}))), "(Start Point X50,0000 Z-2,0000)");
    EXPECT_EQ(firstLine(Cli(args, {{"LC_ALL", "C.UTF-8"}})), "(Start Point X50.0000 Z-2.0000)");
    // A locale that is not there gives ".".
    EXPECT_EQ(firstLine(Cli(args, {{"LANG", "xx_NOWHERE.UTF-8"}})), "(Start Point X50.0000 Z-2.0000)");
    // The option wins over the locale.
    EXPECT_EQ(firstLine(Cli(With(args, {"--decimal-separator", "\xD9\xAB"}), {{"LC_ALL", "C.UTF-8"}})),
              "(Start Point X50\xD9\xAB" "0000 Z-2\xD9\xAB" "0000)");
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

TEST_F(CliCommaLocale, ACommaLocaleWritesCommas)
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
    // With "," as separator "2.5" is unreadable and takes the fallback 0, as in the window, and is warned about.
    EXPECT_EQ(lang.err, "cylgen-cli: warning: StartpointZ \"2.5\" is not a number; 0 is used\n");
    EXPECT_EQ(firstLine(lang), "(Start Point X50,5000 Z0,0000)");

    EXPECT_EQ(firstLine(Cli(args, env({{"LC_NUMERIC", "de_DE.UTF-8"}, {"LANG", "C.UTF-8"}}))),
              "(Start Point X50,5000 Z0,0000)");
    // LC_ALL wins; with "." the "," of "50,5" is dropped by the lenient reader.
    EXPECT_EQ(firstLine(Cli(args, env({{"LC_ALL", "C.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}))),
              "(Start Point X505.0000 Z2.5000)");
    EXPECT_EQ(firstLine(Cli(With(args, {"--decimal-separator", "."}), env({{"LANG", "de_DE.UTF-8"}}))),
              "(Start Point X505.0000 Z2.5000)");
}

TEST(CliProcess, AFailedGenerationPrintsTheLinesBeforeItAndTheErrorBoxText)
{
    const Result zero = Cli(With(WorkedExampleArgs, {"--set", "RoughingDOC=0"}));
    EXPECT_EQ(zero.exit, 1);
    EXPECT_EQ(zero.out, CrLf({"N10 (Start Point X50.0000 Z0.0000)", "N20 (End Point X48.0000 Z-30.0000)",
                              "N30 (Clearances X1.00 Z1.00)",
                              "N40 (Depth of Cut    Roughing:0.00    Finish:0.05)"}));
    EXPECT_EQ(zero.err, "Floating point division by zero.\n");

    // Nothing to rough either: the other message.
    const Result nothing = Cli({"--set", "StartpointX=0.05", "--set", "RoughingDOC=0"});
    EXPECT_EQ(nothing.exit, 1);
    EXPECT_EQ(nothing.err, "Invalid floating point operation.\n");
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
    EXPECT_EQ(failed.err, "Floating point division by zero.\n");
    EXPECT_EQ(ReadBytes(nc), "old program\r\n");

    const Result missing = Cli({"--output", dir / "missing/part.nc"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(missing.err, "Cannot create file \"" + (dir / "missing/part.nc") + "\". No such file or directory.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(CliProcess, WriteSettingsSavesTheFinalInputs)
{
    TempDir dir;
    const std::string ini = dir / "new.ini";
    const Result r = Cli({"--set", "StartpointX=50", "--set", "Units=7", "--set", "NumberofFooterLines=1",
                          "--set", "FooterLine0=m30\nm2", "--write-settings", ini});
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
    EXPECT_EQ(absolute.err, "Unable to write to " + (dir / "missing/Data.ini") + ".\n");
    EXPECT_EQ(absolute.out, Generated(TGCodeInputs{}));  // the program itself was written

    std::filesystem::create_directory(dir / "Data.ini");
    const Result relative = CliIn(dir.path().string(), {"--write-settings", "Data.ini"});
    EXPECT_EQ(relative.exit, 1);
    EXPECT_EQ(relative.err, "Unable to write to " + (dir / "Data.ini") + ".\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "Data.ini"));
}

TEST(CliProcess, BadCommandLinesExitWithTwoAndTheUsage)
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
        EXPECT_NE(r.err.find(Usage), std::string::npos) << r.err;
    }
    EXPECT_NE(Cli({"--settings", dir / "missing.ini"}).err.find("No such file or directory"), std::string::npos);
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
    EXPECT_EQ(version.out, "cylgen-cli 1.0.0\n");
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
    EXPECT_TRUE(Contains(picture, "No findings"));
    EXPECT_FALSE(Contains(picture, "rapid move through material"));

    // The stock comes from the final inputs: a header line that rapids into it is flagged.
    const Result flagged = Cli(With(WorkedExampleArgs, {"--set", "NumberofHeaderLines=1", "--set",
                                                        "HeaderLine0=G0 X0 Z-10", "--svg", svg}));
    EXPECT_EQ(flagged.exit, 0);
    const std::string red = ReadBytes(svg);
    EXPECT_GT(Count(red, FlaggedStroke), Count(picture, FlaggedStroke));
    EXPECT_TRUE(Contains(red, "rapid move through material"));
}

TEST(CliSvg, AFailureLeavesNoPicture)
{
    TempDir dir;
    const std::string svg = dir / "part.svg";
    WriteBytes(svg, "old picture");

    // A failed generation draws nothing: the old picture stays.
    const Result zero = Cli(With(WorkedExampleArgs, {"--set", "RoughingDOC=0", "--svg", svg}));
    EXPECT_EQ(zero.exit, 1);
    EXPECT_EQ(zero.err, "Floating point division by zero.\n");
    EXPECT_EQ(ReadBytes(svg), "old picture");

    const Result missing = Cli({"--svg", dir / "missing/part.svg"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(missing.err, "Cannot create file \"" + (dir / "missing/part.svg") + "\". No such file or directory.\n");
    EXPECT_EQ(missing.out, Generated(TGCodeInputs{}));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // A folder where the file should be: nothing replaces it and no temporary file is left.
    std::filesystem::create_directory(dir / "folder.svg");
    const Result folder = Cli({"--svg", dir / "folder.svg"});
    EXPECT_EQ(folder.exit, 1);
    EXPECT_EQ(folder.err.rfind("Cannot create file \"" + (dir / "folder.svg") + "\". ", 0), 0u) << folder.err;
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
    EXPECT_EQ(r.err.rfind("--svg cannot be used: the picture module is missing (" + (dir / "cylgen-cli-svg.so") +
                              ": not found; ",
                          0),
              0u)
        << r.err;
    EXPECT_EQ(r.out, Generated(TGCodeInputs{}));
    EXPECT_FALSE(std::filesystem::exists(dir / "part.svg"));
}

#endif

TEST(CliProcess, AFullStandardOutputIsAFailure)
{
    const Result r = CliToFile("/dev/full", {});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "Unable to write to standard output.\n");
}

// `make run` in a build folder without Data.ini: the example job is copied beside the executable and, with no
// display, its program printed: the worked example. A Data.ini that is there already is used and never replaced.
TEST(CliProcess, MakeRunStartsFromTheExampleJobOnlyWhenThereIsNoDataIni)
{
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
        run.exe = "/usr/bin/timeout";
        run.args = {"20", exe};
        run.args.insert(run.args.end(), args.begin(), args.end());
        return Execute(run);
    };
    const std::string notRegular = "Not a regular file";
    for (const std::string& path : {dir / "fifo.ini", std::string("/dev/null")}) {
        // Named with --settings: a command line that cannot be used.
        const Result settings = limited(CliPath(), {"--settings", path});
        EXPECT_EQ(settings.exit, 2) << path;
        EXPECT_EQ(settings.out, "") << path;
        EXPECT_NE(settings.err.find("\"" + path + "\": " + notRegular), std::string::npos) << settings.err;
        // Saved onto: the program is written, the save is refused.
        const Result save = limited(CliPath(), {"--settings", dir / "none.ini", "--write-settings", path});
        EXPECT_EQ(save.exit, 1) << path;
        EXPECT_EQ(save.err, "Unable to write to " + path + ". " + notRegular + ".\n");
    }
    EXPECT_EQ(limited(CliPath(), {"--settings", dir / "none.ini", "--write-settings", "/dev/stdout"}).exit, 1);
    // Data.ini beside the executable: the program is not written from fallbacks the user did not choose.
    const std::string exe = dir / "cylgen-cli";
    std::filesystem::copy_file(CliPath(), exe);
    ASSERT_EQ(::mkfifo((dir / "Data.ini").c_str(), 0644), 0);
    const Result beside = limited(exe, {});
    EXPECT_EQ(beside.exit, 1);
    EXPECT_EQ(beside.out, "");
    EXPECT_EQ(beside.err, "cylgen-cli: cannot read the settings file \"" + (dir / "Data.ini") + "\": " + notRegular + "\n");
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
    EXPECT_EQ(save.err, "Unable to write to " + big + ". File is larger than 256 MiB.\n");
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
                             " has no [Quorvel] section; every input takes its fallback\n") << name;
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
         w + "RoughingDOC \"1e999\" is not a number; 0.5 is used\n" + w + "FinishDOC \"\" is not a number; 0.05 is used\n"},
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
        run.exe = "/usr/bin/setpriv";
        run.args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", exe};
        run.args.insert(run.args.end(), args.begin(), args.end());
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

} // namespace
