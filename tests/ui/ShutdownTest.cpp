// The real window ended by the session: SIGTERM, SIGHUP and SIGINT save the settings as File > Exit does.
#include "settings/Settings.h"
#include "tests/common/ChildOutput.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether the process has a handler for the signal (the SigCgt mask of /proc/PID/status).
bool Catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

TEST(Shutdown, SigtermSighupAndSigintSaveTheSettingsAndEndNormally)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        TempDir dir;
        const std::string exe = dir / "cylgen";
        std::filesystem::copy_file(CYLGEN_WINDOW_PATH, exe);
        WriteBytes(dir / "Data.ini", "[Quorvel]\r\nNumberLines=2\r\nStartpointX=50\r\nUnknown=x\r\n");

        const pid_t child = ::fork();
        if (child == 0) {
            for (const int s : {SIGTERM, SIGHUP, SIGINT})
                std::signal(s, SIG_DFL);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("HOME", dir.path().c_str(), 1);
            ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Catches(child, signal) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!Catches(child, signal)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            FAIL() << "the window never took the signal " << signal;
        }
        ::kill(child, signal);
        int status = 0;
        while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the window did not end";
        }
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
        cylgen::TGCodeInputs expected;
        expected.NumberLines = true;
        expected.StartpointX = "50";
        EXPECT_EQ(ReadBytes(dir / "Data.ini"), cylgen::RewriteSettingsText("", expected)) << signal;
    }
}

// Whether the signal is ignored by the process (the SigIgn mask of /proc/PID/status).
bool Ignores(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigIgn:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// The window started as nobody (a folder of root's holds the executable) with this home; standard error
// goes to `err`. `ignored` is ignored from the start.
pid_t StartAsNobody(const std::string& exe, const std::string& home, const std::string& err, int ignored = 0)
{
    const pid_t child = ::fork();
    if (child == 0) {
        for (const int s : {SIGTERM, SIGHUP, SIGINT})
            std::signal(s, s == ignored ? SIG_IGN : SIG_DFL);
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd, 2);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::execl("/usr/bin/setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", exe.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// Waits up to `seconds` for the child to end; -1 (after killing it) when it does not.
int WaitFor(pid_t child, int seconds)
{
    return cylgen::test::WaitForChild(child, seconds);
}

bool WaitUntilCaught(pid_t child, int signal)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Catches(child, signal) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Catches(child, signal);
}

// A save that cannot be made when the session ends is reported on standard error and in the exit status: no
// box waits for a user who is gone.
TEST(Shutdown, ASaveThatFailsAtTheSessionsEndIsReportedOnStandardErrorAndTheProcessEnds)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        std::filesystem::create_directory(dir / "bin");
        std::filesystem::create_directory(dir / "home");  // root's: nobody cannot make anything in it
        const std::string exe = dir / "bin/cylgen";
        std::filesystem::copy_file(CYLGEN_WINDOW_PATH, exe);
        const pid_t child = StartAsNobody(exe, dir / "home", dir / "err");
        if (!WaitUntilCaught(child, signal)) {
            WaitFor(child, 0);
            FAIL() << "the window never took the signal " << signal;
        }
        ::kill(child, signal);
        const int status = WaitFor(child, 20);
        ASSERT_NE(status, -1) << "the window did not end on " << signal;
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 1) << signal;
        const std::string expected =
            "cylgen: Unable to write to " + dir / "home/.config/cylgen/Data.ini" + ". Permission denied.\n";
        EXPECT_NE(ReadBytes(dir / "err").find(expected), std::string::npos) << ReadBytes(dir / "err");
        EXPECT_FALSE(std::filesystem::exists(dir / "home/.config"));
    }
}

// Started with a signal ignored (nohup, a background job), the window keeps it ignored.
TEST(Shutdown, ASignalIgnoredAtTheStartStaysIgnored)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    std::filesystem::create_directory(dir / "bin");
    std::filesystem::create_directory(dir / "home");
    ASSERT_EQ(::chown((dir / "home").c_str(), 65534, 65534), 0);
    const std::string exe = dir / "bin/cylgen";
    std::filesystem::copy_file(CYLGEN_WINDOW_PATH, exe);
    const pid_t child = StartAsNobody(exe, dir / "home", dir / "err", SIGHUP);
    const bool caught = WaitUntilCaught(child, SIGTERM);
    EXPECT_TRUE(caught);
    EXPECT_TRUE(Ignores(child, SIGHUP));
    EXPECT_FALSE(Catches(child, SIGHUP));
    ::kill(child, SIGTERM);
    const int status = WaitFor(child, 20);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The first save of a new user made the folder, for the user alone.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "home/.config/cylgen").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(ReadBytes(dir / "home/.config/cylgen/Data.ini"), cylgen::RewriteSettingsText("", {}));
}

}  // namespace
