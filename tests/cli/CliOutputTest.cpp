// What cylgen-cli writes, and where: streams named as files, the settings file in use, a reader that goes
// away, a full disk, a terminal on standard error. The real executable, started as a shell or a script would.
#include "cli/Streams.h"
#include "tests/cli/FreshCli.h"
#include "tests/common/ChildOutput.h"
#include "tests/common/SmallDisk.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A fresh copy of cylgen-cli (the built one, or the one CYLGEN_CLI names) with its picture module, in a folder
// of its own without any settings file: a first start, as a user makes it.
class TFreshCli {
public:
    TFreshCli()
    {
        ::chmod(dir_.path().c_str(), 0755);  // an ordinary user may run it too
        CopyCliInto(dir_.path());
    }
    std::string Exe() const { return dir_ / "cylgen-cli"; }
    std::string operator/(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
};

using cylgen::test::Emulator;

enum class Stream {
    Pipe,        // captured through a pipe
    Terminal,    // captured through a pseudo-terminal in raw mode
    ClosedPipe,  // a pipe whose reader has gone: a write fails with EPIPE
};

struct TRun {
    std::vector<std::string> args;  // the program and its arguments
    std::string cwd;                // empty: the test's own
    Stream out = Stream::Pipe;
    Stream err = Stream::Pipe;
    std::vector<std::string> env;  // beside PATH
};

using Result = cylgen::test::TChildResult;

// One end for the child and one for the test: a pipe, or a pseudo-terminal in raw mode.
struct Channel {
    int child = -1;
    int test = -1;
    explicit Channel(Stream kind)
    {
        if (kind == Stream::Terminal) {
            const cylgen::test::TRawTerminal terminal = cylgen::test::OpenRawTerminal();
            test = terminal.Test;
            child = terminal.Child;
            return;
        }
        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("pipe failed");
        test = ends[0];
        child = ends[1];
        if (kind == Stream::ClosedPipe) {
            ::close(test);
            test = -1;
        }
    }
};

Result Execute(const TRun& run)
{
    std::vector<std::string> argStrings = run.args;
    std::vector<char*> argv, envp;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings{"PATH=/usr/bin:/bin"};
    envStrings.insert(envStrings.end(), run.env.begin(), run.env.end());
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    Channel out(run.out), err(run.err);

    const pid_t pid = ::fork();
    if (pid == 0) {
        // As a shell starts a program: SIGPIPE at its default, whatever the test runner chose.
        std::signal(SIGPIPE, SIG_DFL);
        if (!run.cwd.empty() && ::chdir(run.cwd.c_str()) != 0)
            ::_exit(126);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out.child, 1);
        ::dup2(err.child, 2);
        for (const int fd : {in, out.child, out.test, err.child, err.test})
            if (fd > 2)
                ::close(fd);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out.child);
    ::close(err.child);
    return cylgen::test::CollectChild(pid, out.test, err.test);
}

// cylgen-cli with these arguments.
Result Cli(const TFreshCli& cli, std::vector<std::string> args, TRun run = {})
{
    run.args = Emulator();
    run.args.push_back(cli.Exe());
    run.args.insert(run.args.end(), args.begin(), args.end());
    return Execute(run);
}

// A bash script with $CLI standing for cylgen-cli (and its emulator, when there is one), run in `cwd`.
Result Script(const TFreshCli& cli, const std::string& script, const std::string& cwd)
{
    std::string command;
    for (const std::string& word : Emulator())
        command += word + " ";
    TRun run;
    run.args = {"/bin/bash", "-c", script};
    run.env = {"CLI=" + command + cli.Exe()};
    run.cwd = cwd;
    return Execute(run);
}

// Whether a file holds exactly these bytes; when not, how far it agrees with them.
testing::AssertionResult Holds(const std::string& path, const std::string& bytes)
{
    const std::string now = ReadBytes(path);
    if (now == bytes)
        return testing::AssertionSuccess();
    const auto differs = std::mismatch(now.begin(), now.end(), bytes.begin(), bytes.end()).first - now.begin();
    return testing::AssertionFailure() << path << " holds " << now.size() << " bytes, not " << bytes.size()
                                       << "; the first " << differs << " agree";
}

ino_t Inode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Inputs of a short program of their own, so that no test depends on a settings file it did not make.
const std::vector<std::string> Job = {"--set", "StartpointX=50", "--set", "EndpointX=48", "--set", "EndpointZ=-30"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string Words(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words)
        text += " " + w;
    return text;
}

// Standard output by another name is the stream the shell opened, written where it stands: a file opened to
// append is appended to, one the shell is writing gets the program after what came before, a pipe takes it.
// Nothing is renamed over the shell's file.
TEST(CliOutput, StandardOutputByAnotherNameIsWrittenWhereItStands)
{
    TFreshCli cli;
    const std::string program = Cli(cli, Job).out;
    ASSERT_NE(program, "");
    const std::string job = Words(Job);
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        TempDir dir;
        WriteBytes(dir / "log", "log\n");
        const ino_t inode = Inode(dir / "log");
        const Result appended = Script(cli, "$CLI" + job + " --output " + name + " >>log", dir.path());
        EXPECT_EQ(appended.exit, 0) << name << appended.err;
        EXPECT_EQ(ReadBytes(dir / "log"), "log\n" + program) << name;
        EXPECT_EQ(Inode(dir / "log"), inode) << name;

        const Result between = Script(cli, "{ echo %; $CLI" + job + " --output " + name + "; echo %; } >f", dir.path());
        EXPECT_EQ(between.exit, 0) << name << between.err;
        EXPECT_EQ(ReadBytes(dir / "f"), "%\n" + program + "%\n") << name;

        const Result piped = Script(cli, "set -o pipefail; $CLI" + job + " --output " + name + " | cat >p", dir.path());
        EXPECT_EQ(piped.exit, 0) << name << piped.err;
        EXPECT_EQ(piped.err, "") << name;
        EXPECT_EQ(ReadBytes(dir / "p"), program) << name;
        EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"f", "log", "p"})) << name;
    }
}

// Another descriptor the shell opened is a stream too, for the picture as for the program; a settings file
// must be a file, so a stream is refused for it and the file behind the stream is left alone.
TEST(CliOutput, AnyOpenDescriptorIsAStreamAndNoSettingsFile)
{
    TFreshCli cli;
    TempDir dir;
    const std::string job = Words(Job);
    const std::string program = Cli(cli, Job).out;
#ifdef CYLGEN_CLI_SVG
    WriteBytes(dir / "pictures", "first\n");
    const Result picture = Script(cli, "$CLI" + job + " --output p.nc --svg /dev/fd/3 3>>pictures", dir.path());
    EXPECT_EQ(picture.exit, 0) << picture.err;
    const std::string pictures = ReadBytes(dir / "pictures");
    EXPECT_EQ(pictures.rfind("first\n<?xml", 0), 0u) << pictures.substr(0, 40);
    EXPECT_NE(pictures.find("</svg>"), std::string::npos);
#endif
    const Result settings = Script(cli, "$CLI" + job + " --write-settings /dev/stdout >f", dir.path());
    EXPECT_EQ(settings.exit, 1);
    EXPECT_EQ(settings.err, "cylgen-cli: Unable to write to /dev/stdout. Not a regular file.\n");
    EXPECT_EQ(ReadBytes(dir / "f"), program);
}

// The settings file read when none is named is the job's file as much as a named one: neither the program
// nor the picture may write over it, by its name or through a link, and it stays as it was. Saving the
// settings back to it is an update, as with --settings.
TEST(CliOutput, TheSettingsFileInUseIsNeverWrittenOverByTheProgramOrThePicture)
{
    TFreshCli cli;
    const std::string settings = "[Quorvel]\r\nStartpointX=50\r\nEndpointX=48\r\nEndpointZ=-30\r\n";
    WriteBytes(cli / "job.ini", settings);
    std::filesystem::create_symlink("job.ini", cli / "Data.ini");
    std::filesystem::create_symlink(cli / "Data.ini", cli / "part.nc");
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    const Case cases[] = {
        {{"--output", "Data.ini"}, "--output \"Data.ini\""},
        {{"--output", "job.ini"}, "--output \"job.ini\""},
        {{"--output", "part.nc"}, "--output \"part.nc\""},
        {{"--output", "./sub/../job.ini"}, "--output \"./sub/../job.ini\""},
        {{"--svg", "job.ini"}, "--svg \"job.ini\""},
        {{"--output", "other.nc", "--svg", "Data.ini"}, "--svg \"Data.ini\""},
    };
    std::filesystem::create_directory(cli / "sub");
    for (const Case& c : cases) {
        TRun run;
        run.cwd = cli.path();
        const Result r = Cli(cli, c.args, run);
        EXPECT_EQ(r.exit, 2) << c.named;
        EXPECT_EQ(r.out, "") << c.named;
        EXPECT_EQ(r.err, "cylgen-cli: the settings file \"" + (cli / "Data.ini") + "\" and " + c.named +
                             " are the same file\nTry 'cylgen-cli --help' for more information.\n")
            << c.named;
        EXPECT_EQ(ReadBytes(cli / "job.ini"), settings) << c.named;
        EXPECT_TRUE(std::filesystem::is_symlink(cli / "Data.ini"));
        EXPECT_FALSE(std::filesystem::exists(cli / "other.nc"));
    }
    TRun run;
    run.cwd = cli.path();
    const Result update = Cli(cli, {"--set", "StartpointX=60", "--write-settings", "job.ini", "--output", "p.nc"}, run);
    EXPECT_EQ(update.exit, 0) << update.err;
    EXPECT_NE(ReadBytes(cli / "job.ini").find("StartpointX=60\r\n"), std::string::npos);
    EXPECT_EQ(ReadBytes(cli / "p.nc").rfind("(Start Point X60.0000 Z0.0000)\r\n", 0), 0u);
}

// A reader that goes away (`| head -1`) ends nothing: the picture and the settings are written, and the
// closed standard output is reported with its reason and exit status 1.
TEST(CliOutput, AClosedStandardOutputIsReportedAfterTheOtherOutputsAreWritten)
{
    TFreshCli cli;
    TempDir dir;
    TRun run;
    run.out = Stream::ClosedPipe;
    std::vector<std::string> args = With(Job, {"--write-settings", dir / "s.ini"});
#ifdef CYLGEN_CLI_SVG
    args = With(args, {"--svg", dir / "p.svg"});
#endif
    const Result r = Cli(cli, args, run);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "cylgen-cli: Unable to write to standard output. Broken pipe.\n");
    EXPECT_NE(ReadBytes(dir / "s.ini").find("StartpointX=50\r\n"), std::string::npos);
#ifdef CYLGEN_CLI_SVG
    EXPECT_NE(ReadBytes(dir / "p.svg").find("</svg>"), std::string::npos);
#endif
    const Result help = Cli(cli, {"--help"}, run);
    EXPECT_EQ(help.exit, 1);
    EXPECT_EQ(help.err, "cylgen-cli: Unable to write to standard output. Broken pipe.\n");
}

// On a full disk every failed write says why, and the settings file is left byte for byte: replaced through a
// temporary file where the folder may be written, overwritten in place (as an ordinary user, in a folder only
// root may write) where it may not. A read-only settings file says so too.
TEST(CliOutput, EveryFailedWriteSaysWhyAndAFullDiskChangesNoSettingsFile)
{
    TSmallDisk disk(256 * 1024, 0755);
    if (!disk.Mounted())
        GTEST_SKIP() << "a small disk cannot be mounted here (" << disk.Why() << "), so a full disk is not tried";
    TFreshCli cli;
    const std::string old = "[Other]\r\nkey=value\r\n[Quorvel]\r\nStartpointX=50\r\nEndpointX=48\r\n";
    // Enough header lines that the new file needs more room than the old one has.
    std::vector<std::string> longer = With(Job, {"--set", "NumberofHeaderLines=500"});
    const std::string nobody = "/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    const std::string enospc = "No space left on device";

    std::filesystem::create_directory(disk / "open");
    ASSERT_EQ(::chmod((disk / "open").c_str(), 0777), 0);
    std::filesystem::create_directory(disk / "locked");
    for (const std::string& folder : {disk / "open", disk / "locked"}) {
        const std::string ini = folder + "/s.ini";
        WriteBytes(ini, old);
        ASSERT_EQ(::chown(ini.c_str(), 65534, 65534), 0);
    }
    ASSERT_TRUE(disk.Fill());

    // Root, in a folder that may be written: the program, the picture and the settings all fail with the reason.
    const std::string open = disk / "open";
    std::vector<std::string> all =
        With(longer, {"--settings", open + "/s.ini", "--write-settings", open + "/s.ini", "--output", open + "/p.nc"});
    std::string expected = "cylgen-cli: Cannot create file \"" + open + "/p.nc\". " + enospc + ".\n";
#ifdef CYLGEN_CLI_SVG
    all = With(all, {"--svg", open + "/p.svg"});
    expected += "cylgen-cli: Cannot create file \"" + open + "/p.svg\". " + enospc + ".\n";
#endif
    expected += "cylgen-cli: Unable to write to " + open + "/s.ini. " + enospc + ".\n";
    const Result full = Cli(cli, all);
    EXPECT_EQ(full.exit, 1);
    EXPECT_EQ(full.err, expected);
    EXPECT_TRUE(Holds(open + "/s.ini", old));

    // An ordinary user whose file stands in root's folder: saved in place, or on a full disk not at all.
    const std::string ini = disk / "locked/s.ini";
    const Result inPlace = Script(cli,
                                  nobody + "$CLI" + Words(longer) + " --settings " + ini + " --write-settings " + ini +
                                      " --output /dev/null",
                                  "/");
    EXPECT_EQ(inPlace.exit, 1);
    EXPECT_EQ(inPlace.err, "cylgen-cli: Unable to write to " + ini + ". " + enospc + ".\n");
    EXPECT_TRUE(Holds(ini, old));

    std::filesystem::remove(disk / "filler");
    const Result saved = Script(cli,
                                nobody + "$CLI" + Words(longer) + " --settings " + ini + " --write-settings " + ini +
                                    " --output /dev/null",
                                "/");
    EXPECT_EQ(saved.exit, 0) << saved.err;
    EXPECT_EQ(ReadBytes(ini).rfind("[Other]\r\nkey=value\r\n[Quorvel]\r\n", 0), 0u);
    EXPECT_NE(ReadBytes(ini).find("HeaderLine499= \r\n"), std::string::npos);

    ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
    const std::string kept = ReadBytes(ini);
    const Result readOnly =
        Script(cli, nobody + "$CLI --settings " + ini + " --write-settings " + ini + " --output /dev/null", "/");
    EXPECT_EQ(readOnly.exit, 1);
    EXPECT_EQ(readOnly.err, "cylgen-cli: Unable to write to " + ini + ". Permission denied.\n");
    EXPECT_TRUE(Holds(ini, kept));
}

// A terminal is shown control characters, never sent them: on standard error (a file name, a setting, a
// program's line quoted in a message) as on standard output, and for a program written to the terminal by
// another name. Pipes get every byte as it is.
TEST(CliOutput, ATerminalIsShownControlCharactersOnEveryStream)
{
    TFreshCli cli;
    TempDir dir;
    // ESC ] (an operating system command, which can set the window title), BEL, and U+009B (CSI).
    const std::string name = dir / "job\x1b]0;owned\x07\xc2\x9b"
                                   "2J.ini";
    const std::string shown = dir / "job^[]0;owned^GM-^[2J.ini";
    WriteBytes(name, "no section here\r\n");
    TRun terminal;
    terminal.err = Stream::Terminal;
    const Result warned = Cli(cli, With(Job, {"--settings", name}), terminal);
    EXPECT_EQ(warned.exit, 0);
    EXPECT_EQ(warned.err,
              "cylgen-cli: warning: " + shown + " has no [Quorvel] section; every input takes its fallback\n");
    const Result refused = Cli(cli, {"--settings", name + ".missing"}, terminal);
    EXPECT_EQ(refused.exit, 2);
    EXPECT_EQ(refused.err.rfind("cylgen-cli: cannot read the settings file \"" + shown + ".missing\": ", 0), 0u)
        << refused.err;
    for (const std::string& err : {warned.err, refused.err}) {
        EXPECT_EQ(err.find('\x1b'), std::string::npos);
        EXPECT_EQ(err.find('\x07'), std::string::npos);
        EXPECT_EQ(err.find("\xc2\x9b"), std::string::npos);
    }
    // Findings quote the program's own text: here a C1 control outside a comment.
    WriteBytes(dir / "p.nc", "G1 X1 Z1 F1 \xc2\x9b"
                             "2J\r\nM30\r\n");
    const Result finding = Cli(cli, {"--check-file", dir / "p.nc"}, terminal);
    EXPECT_EQ(finding.err.find("\xc2\x9b"), std::string::npos) << finding.err;
    EXPECT_NE(finding.err.find("character \"M-^[\" outside a comment"), std::string::npos) << finding.err;

    const Result piped = Cli(cli, With(Job, {"--settings", name}));
    EXPECT_EQ(piped.err,
              "cylgen-cli: warning: " + name + " has no [Quorvel] section; every input takes its fallback\n");

    // The program written to the terminal as /dev/stdout is shown as on standard output itself.
    const std::vector<std::string> header =
        With(Job, {"--set", "NumberofHeaderLines=1", "--set", "HeaderLine0=c\x1b[2Jd"});
    TRun screen;
    screen.out = Stream::Terminal;
    const Result direct = Cli(cli, header, screen);
    const Result named = Cli(cli, With(header, {"--output", "/dev/stdout"}), screen);
    EXPECT_EQ(named.exit, 0);
    EXPECT_NE(direct.out.find("\r\nC^[[2JD\r\n"), std::string::npos) << direct.out;
    EXPECT_EQ(named.out, direct.out);
#ifdef CYLGEN_CLI_SVG
    // So is the picture, whose findings quote the C1 control of a header line.
    const Result picture = Cli(cli,
                               With(Job, {"--set", "NumberofHeaderLines=1", "--set",
                                          "HeaderLine0=G1 X1 \xc2\x9b"
                                          "2J",
                                          "--output", "/dev/null", "--svg", "/dev/stdout"}),
                               screen);
    EXPECT_EQ(picture.exit, 0) << picture.err;
    EXPECT_NE(picture.out.find("</svg>"), std::string::npos);
    EXPECT_EQ(picture.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(picture.out.find("M-^["), std::string::npos);
#endif
}

// The buffer of standard error on a terminal: a C1 control split between two flushes is still shown, never
// sent; a write that fails keeps its reason for the message and makes the stream bad.
TEST(CliOutput, TheTerminalBufferShowsASplitControlAndKeepsAFailuresReason)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    {
        cylgen::TDescriptorBuffer buffer(ends[1], cylgen::TDescriptorBuffer::Flush::EachLine, true);
        std::ostream err(&buffer);
        err << "a\x1b[2J\xc2" << std::flush
            << "\x9b"
               "b\n";
        EXPECT_TRUE(err.good());
        EXPECT_EQ(buffer.Errno(), 0);
    }
    char got[64] = {};
    ASSERT_GT(::read(ends[0], got, sizeof got - 1), 0);
    EXPECT_EQ(std::string(got), "a^[[2JM-^[b\n");
    ::close(ends[0]);

    const auto old = std::signal(SIGPIPE, SIG_IGN);
    {
        cylgen::TDescriptorBuffer buffer(ends[1], cylgen::TDescriptorBuffer::Flush::WhenAsked, false);
        std::ostream out(&buffer);
        out << "program\r\n" << std::flush;
        EXPECT_FALSE(out.good());
        EXPECT_EQ(buffer.Errno(), EPIPE);
    }
    std::signal(SIGPIPE, old);
    ::close(ends[1]);
}

// What a machinist would not mean, from a first start as an ordinary user: a per-minute feed typed in feed per
// revolution is flagged (exit 3), the rest are warnings; a program checked as a file is judged the same.
TEST(CliOutput, ImplausibleFeedsPassesAndSurfaceSpeedAreReportedToAFirstTimeUser)
{
    TFreshCli cli;
    const std::string home = cli / "home";
    std::filesystem::create_directory(home);
    ::chmod(home.c_str(), 0777);
    const auto run = [&](std::vector<std::string> args) {
        TRun r;
        if (::geteuid() == 0)
            r.args = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        for (const std::string& word : Emulator())
            r.args.push_back(word);
        r.args.push_back(cli.Exe());
        // The worked example's cut, the spindle at 1000 turns a minute and a program end.
        for (const char* set : {"StartpointX=50", "EndpointX=48", "StartpointZ=0", "EndpointZ=-30", "ClearanceX=1",
                                "ClearanceZ=1", "RoughingDOC=0.5", "FinishDOC=0.05", "NumberofHeaderLines=1",
                                "HeaderLine0=G97 S1000 M3", "NumberofFooterLines=1", "FooterLine0=M30"}) {
            r.args.push_back("--set");
            r.args.push_back(set);
        }
        r.args.insert(r.args.end(), args.begin(), args.end());
        r.env = {"HOME=" + home};
        r.cwd = cli.path();
        return Execute(r);
    };
    const std::string flagged =
        "cylgen-cli: line 11: F150 per revolution moves the tool 150 mm on each turn of the spindle: is the feed "
        "mode right?\n";
    const Result rev = run({"--set", "FeedRateMode=1", "--set", "Feedrate=150", "--check"});
    EXPECT_EQ(rev.exit, 3);
    EXPECT_EQ(rev.err, flagged);
    EXPECT_NE(rev.out.find("\r\nF150\r\n"), std::string::npos);

    // The program as a file, as a machinist would keep and edit it: the same finding from its own text.
    const std::string nc = cli / "part.nc";
    WriteBytes(nc, rev.out);
    ::chmod(nc.c_str(), 0644);
    const Result file = run({"--check-file", nc});
    EXPECT_EQ(file.exit, 3);
    EXPECT_EQ(file.err, flagged);

    const struct {
        std::vector<std::string> Args;
        std::string Err;
    } warnings[] = {
        {{"--set", "Feedrate=0.1"},
         "cylgen-cli: line 11: warning: F0.1 per minute (less than 5 mm a minute) gives 1872.50 min of cutting: is "
         "it meant per revolution (G95)?\n"},
        {{"--set", "Feedrate=100", "--set", "RoughingDOC=0.0001"},
         "cylgen-cli: line 14: warning: 19501 roughing passes, cutting time 6035.8845 min: is the roughing depth of "
         "cut right?\n"},
        {{"--set", "FeedRateMode=1", "--set", "Feedrate=0.2", "--set", "HeaderLine0=G96 S180 M3"},
         "cylgen-cli: line 6: warning: constant surface speed (G96) without a spindle speed limit: on a small "
         "diameter the spindle runs up to its maximum; add the limit in revolutions a minute, e.g. G96 D2500 "
         "S180\n"},
    };
    for (const auto& w : warnings) {
        std::vector<std::string> args = w.Args;
        args.push_back("--check");
        const Result r = run(args);
        EXPECT_EQ(r.exit, 0) << w.Err;
        EXPECT_EQ(r.err, w.Err);
    }
    EXPECT_FALSE(std::filesystem::exists(cli / "Data.ini"));
}

}  // namespace
