// The real window ended by the session: SIGTERM and SIGHUP save the settings as File > Exit does.
#include "Settings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

TEST(Shutdown, SigtermAndSighupSaveTheSettingsAndEndNormally)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        TempDir dir;
        const std::string exe = dir / "cylgen";
        std::filesystem::copy_file(CYLGEN_WINDOW_PATH, exe);
        WriteBytes(dir / "Data.ini", "[Quorvel]\r\nNumberLines=2\r\nStartpointX=50\r\nUnknown=x\r\n");

        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("HOME", dir.path().c_str(), 1);
            ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Catches(child, signal) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(Catches(child, signal)) << "the window never took the signal";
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

} // namespace
