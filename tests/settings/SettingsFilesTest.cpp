// The settings file as a thing on disk: what kind of file may be read or replaced, its size, saves in a
// folder the user cannot write, temporaries of saves that were killed, and where the file lives.
#include "settings/Settings.h"
#include "tests/common/ChildOutput.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace cylgen;

namespace {

constexpr uid_t Nobody = 65534;

std::vector<std::string> FolderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `body` in a child process (as `uid` when given) and returns its exit status; a child that has not
// ended after `seconds` is killed and reported as -1, so that a hang fails the test instead of stalling it.
int InChild(const std::function<int()>& body, int seconds = 20, uid_t uid = ::geteuid())
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (uid != ::geteuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(250);
        int code = 251;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    const int status = test::WaitForChild(child, seconds);
    if (status == -1)
        return -1;
    if (WIFSIGNALED(status))
        return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// The message of a failed save; empty when it succeeds.
std::string SaveMessage(const std::string& path, const TGCodeInputs& in = {})
{
    try {
        SaveSettings(path, in);
        return "";
    } catch (const EIniFileException& e) {
        return e.what();
    }
}

// A process id that belonged to a process that has ended.
pid_t DeadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(SettingsFiles, OnlyARegularFileIsReadOrReplacedAndNothingWaitsOnAPipeTerminalOrDevice)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0644), 0);
    std::filesystem::create_symlink(dir / "fifo.ini", dir / "Data.ini");
    const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    ASSERT_EQ(::grantpt(pty), 0);
    ASSERT_EQ(::unlockpt(pty), 0);
    const std::string terminal = ::ptsname(pty);
    for (const std::string& path :
         {dir / "fifo.ini", dir / "Data.ini", terminal, std::string("/dev/null"), std::string("/dev/zero")}) {
        // Each in a child with a time limit: a reader or writer that waits for the other end hangs there.
        const int status = InChild([&] {
            if (!(LoadSettings(path) == TGCodeInputs{}))
                return 2;
            const std::string message = SaveMessage(path);
            return message == "Unable to write to " + path + ". Not a regular file" ? 0 : 3;
        });
        EXPECT_EQ(status, 0) << path;
    }
    ::close(pty);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "fifo.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "Data.ini"));
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"Data.ini", "fifo.ini"}));
}

TEST(SettingsFiles, AFileOverTheReadLimitIsNeitherCutNorReplacedAndTheSaveSaysWhy)
{
    TempDir dir;
    const std::string path = dir / "Data.ini";
    WriteBytes(path, "[Quorvel]\r\nStartpointX=5\r\n");
    // Sparse: the size costs no disk space.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>((std::size_t(256) << 20) + 1)), 0);
    EXPECT_EQ(LoadSettings(path), TGCodeInputs{});
    EXPECT_EQ(SaveMessage(path), "Unable to write to " + path + ". File is larger than 256 MiB");
    EXPECT_EQ(std::filesystem::file_size(path), (std::size_t(256) << 20) + 1);
    // At the limit itself the file is still read and saved.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(std::size_t(256) << 20)), 0);
    EXPECT_EQ(LoadSettings(path).StartpointX, "5");
}

TEST(SettingsFiles, AWritableFileInAFolderTheUserCannotWriteIsSavedInPlace)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // root's folder: nobody may not create files in it
    const std::string path = dir / "Data.ini";
    WriteBytes(path, "[Other]\r\nk=v\r\n[Quorvel]\r\nStartpointX=5\r\nUnknown=x\r\n");
    ASSERT_EQ(::chown(path.c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    TGCodeInputs in;
    in.StartpointX = "42";
    const int status = InChild([&] { return SaveMessage(path, in).empty() ? 0 : 1; }, 20, Nobody);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(path), RewriteSettingsText("[Other]\r\nk=v\r\n", in));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, Nobody);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Data.ini"});

    // A read-only file there is still a failure that changes nothing.
    ASSERT_EQ(::chmod(path.c_str(), 0440), 0);
    const std::string kept = ReadBytes(path);
    EXPECT_EQ(InChild([&] { return SaveMessage(path) == "Unable to write to " + path ? 0 : 1; }, 20, Nobody), 0);
    EXPECT_EQ(ReadBytes(path), kept);
}

TEST(SettingsFiles, ASaveKilledWhileWritingLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string path = dir / "Data.ini";
    WriteBytes(path, "[Quorvel]\r\nStartpointX=5\r\n");
    TGCodeInputs in;
    in.Header.assign(50000, std::string(80, 'g'));
    // The file-size limit kills the saving process in the middle of its write, as a SIGKILL would.
    const int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &small);
        SaveSettings(path, in);
        return 0;
    });
    EXPECT_EQ(status, 1000 + SIGXFSZ);
    EXPECT_EQ(ReadBytes(path), "[Quorvel]\r\nStartpointX=5\r\n");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Data.ini"});
}

TEST(SettingsFiles, ASaveRemovesTheTemporariesOfOurSavesWhoseProcessIsGone)
{
    TempDir dir;
    const std::string dead = ".cylgen-" + std::to_string(DeadPid()) + "-0.tmp";
    const std::string live = ".cylgen-" + std::to_string(::getppid()) + "-3.tmp";
    const std::vector<std::string> foreign = {".cylgen-x-0.tmp", "cylgen-1-0.tmp", ".cylgen-1-0.tmp.bak",
                                              ".cylgen--0.tmp", "other.tmp"};
    for (const auto& name : foreign)
        WriteBytes(dir / name, "theirs");
    WriteBytes(dir / dead, "half a save");
    WriteBytes(dir / live, "a save in progress");
    std::filesystem::create_directory(dir / "sub");
    WriteBytes(dir / ("sub/" + dead), "another folder");

    SaveSettings(dir / "Data.ini", TGCodeInputs{});

    std::vector<std::string> expected = foreign;
    expected.insert(expected.end(), {"Data.ini", live, "sub"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir.path()), expected);
    EXPECT_TRUE(std::filesystem::exists(dir / ("sub/" + dead)));
}

// A failed save carries the operating system's reason beside the error box's text, for standard error and the
// log. Standard output by another name is no settings file, even where it leads to a regular file: that file
// is neither read as settings nor replaced.
TEST(SettingsFiles, AFailedSaveCarriesTheReasonBesideTheBoxText)
{
    TempDir dir;
    const auto failure = [](const std::string& path) -> EIniFileException {
        try {
            SaveSettings(path, TGCodeInputs{});
        } catch (const EIniFileException& e) {
            return e;
        }
        return EIniFileException("saved");
    };
    const EIniFileException missing = failure(dir / "missing/Data.ini");
    EXPECT_EQ(std::string(missing.what()), "Unable to write to " + (dir / "missing/Data.ini"));
    EXPECT_EQ(missing.Reason, "No such file or directory");
    EXPECT_EQ(missing.Errno, ENOENT);
    EXPECT_EQ(missing.WithReason(), "Unable to write to " + (dir / "missing/Data.ini") + ". No such file or directory");

    WriteBytes(dir / "out", "[Quorvel]\r\nStartpointX=5\r\n");
    const int fd = ::open((dir / "out").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string stream = "/dev/fd/" + std::to_string(fd);
    const EIniFileException refused = failure(stream);
    ::close(fd);
    EXPECT_EQ(std::string(refused.what()), "Unable to write to " + stream + ". Not a regular file");
    EXPECT_EQ(refused.Reason, "Not a regular file");
    EXPECT_EQ(refused.WithReason(), refused.what());
    EXPECT_EQ(ReadBytes(dir / "out"), "[Quorvel]\r\nStartpointX=5\r\n");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"out"});
}

// An installed copy: the executable's folder is root's, so the settings of an ordinary user live in the
// user's configuration folder. Runs as nobody, since root may write anywhere.
struct TInstalled {
    TempDir dir;
    std::string exe;
    explicit TInstalled()
    {
        ::chmod(dir.path().c_str(), 0755);
        std::filesystem::create_directory(dir / "bin");
        exe = dir / "bin/cylgen";
        WriteBytes(exe, "");
    }
    // A home of nobody's, fresh and empty.
    std::string Home(const std::string& name) const
    {
        std::string home = dir / name;
        std::filesystem::create_directory(home);
        ::chown(home.c_str(), Nobody, Nobody);
        return home;
    }
};

// Runs `body` as nobody with these environment variables; returns its exit status.
int AsNobody(const std::vector<std::pair<std::string, std::string>>& vars,
             const std::function<int(const EnvLookup&)>& body)
{
    return InChild(
        [&] {
            const auto env = [&](const char* name) -> const char* {
                for (const auto& [k, v] : vars)
                    if (k == name)
                        return v.c_str();
                return nullptr;
            };
            return body(env);
        },
        20, Nobody);
}

TEST(SettingsFiles, TheFirstSaveOfAUserMakesTheConfigurationFolderForTheUserAlone)
{
    TInstalled installed;
    const std::string home = installed.Home("home");
    const std::string xdgParent = installed.Home("xdg");
    struct Case {
        std::vector<std::pair<std::string, std::string>> env;
        std::string folder;     // the folder of the file
        std::string firstMade;  // the first folder that did not exist
    };
    const Case cases[] = {
        {{{"HOME", home}}, home + "/.config/cylgen", home + "/.config"},
        {{{"HOME", home}, {"XDG_CONFIG_HOME", xdgParent + "/a/b"}}, xdgParent + "/a/b/cylgen", xdgParent + "/a"},
    };
    for (const auto& c : cases) {
        // A new user: no file beside the executable, no configuration folder. Starting makes nothing.
        const int status = AsNobody(c.env, [&](const EnvLookup& env) {
            std::string problem;
            const std::string path = SettingsFileForStart(installed.exe, env, &problem);
            if (path != c.folder + "/Data.ini" || !problem.empty() || std::filesystem::exists(c.firstMade))
                return 2;
            MakeSettingsFolder(path);
            SaveSettings(path, TGCodeInputs{});
            return 0;
        });
        EXPECT_EQ(status, 0) << c.folder;
        EXPECT_EQ(ReadBytes(c.folder + "/Data.ini"), RewriteSettingsText("", TGCodeInputs{})) << c.folder;
        for (std::filesystem::path f = c.folder; f.string().size() >= c.firstMade.size(); f = f.parent_path()) {
            struct stat st {};
            ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
            EXPECT_EQ(st.st_mode & 07777, 0700u) << f;
            EXPECT_EQ(st.st_uid, Nobody) << f;
        }
    }
    // An existing folder keeps its mode.
    struct stat st {};
    ASSERT_EQ(::stat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST(SettingsFiles, AFolderThatCannotBeMadeFailsTheSaveWithTheSystemsReason)
{
    TInstalled installed;
    const std::string path = installed.dir / "rootshome/.config/cylgen/Data.ini";
    std::filesystem::create_directory(installed.dir / "rootshome");
    WriteBytes(installed.dir / "file", "");
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {path, "Permission denied"},
        {installed.dir / "file/cylgen/Data.ini", "Not a directory"},
    };
    for (const auto& c : cases) {
        const int status = AsNobody({}, [&](const EnvLookup&) {
            try {
                MakeSettingsFolder(c.path);
            } catch (const EIniFileException& e) {
                return std::string(e.what()) == "Unable to write to " + c.path && e.Reason == c.reason &&
                               SaveFailureText(e) == "Unable to write to " + c.path + ". " + c.reason + "."
                           ? 0
                           : 3;
            }
            return 2;
        });
        EXPECT_EQ(status, 0) << c.path;
    }
    EXPECT_FALSE(std::filesystem::exists(installed.dir / "rootshome/.config"));
}

TEST(SettingsFiles, AFailedSaveCarriesTheSystemsReasonBesideTheMessage)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "Data.ini");  // a folder where the file should be
    try {
        SaveSettings(dir / "Data.ini", TGCodeInputs{});
        FAIL() << "saved";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir / "Data.ini");
        EXPECT_EQ(e.Reason, "Is a directory");
        EXPECT_EQ(SaveFailureText(e), "Unable to write to " + dir / "Data.ini" + ". Is a directory.");
    }
    // A reason the message already names is not repeated.
    const EIniFileException named("Unable to write to /a/Data.ini. Not a regular file", "Not a regular file");
    EXPECT_EQ(SaveFailureText(named), "Unable to write to /a/Data.ini. Not a regular file.");
}

// A home that cannot hold the settings does not hide the file beside the executable: it is read, and the
// start says why the user's folder is not used.
TEST(SettingsFiles, AnUnusableHomeReadsTheFileBesideTheExecutable)
{
    TInstalled installed;
    const std::string beside = installed.dir / "bin/Data.ini";
    std::filesystem::create_directory(installed.dir / "rootshome");  // root's: nobody cannot write it
    WriteBytes(installed.dir / "afile", "");
    struct Case {
        std::string home;
        std::string folder;
        std::string reason;
    };
    const Case cases[] = {
        {"/nonexistent", "/nonexistent/.config/cylgen", "Permission denied"},
        {installed.dir / "rootshome", installed.dir / "rootshome/.config/cylgen", "Permission denied"},
        {installed.dir / "afile", installed.dir / "afile/.config/cylgen", "Not a directory"},
    };
    for (const bool withFile : {true, false}) {
        if (withFile)
            WriteBytes(beside, "[Quorvel]\r\nStartpointX=50\r\n");
        else
            std::filesystem::remove(beside);
        for (const auto& c : cases) {
            const int status = AsNobody({{"HOME", c.home}}, [&](const EnvLookup& env) {
                std::string problem;
                const std::string path = SettingsFileForStart(installed.exe, env, &problem);
                const std::string expected = "cannot keep the settings in " + c.folder + ": " + c.reason +
                                             (withFile ? "; reading " + beside : "; every input takes its fallback");
                if (problem != expected)
                    return 2;
                return !withFile || LoadSettings(path).StartpointX == "50" ? 0 : 3;
            });
            EXPECT_EQ(status, 0) << c.home << " " << withFile;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(installed.dir / "rootshome/.config"));
}

}  // namespace
