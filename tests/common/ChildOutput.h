// What the tests that start a program as a child process share: the emulator of a cross build, the raw
// pseudo-terminal that stands in for a user's terminal, the collection of the child's standard output and error
// up to its end, and a wait with a time limit.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace cylgen::test {

// A cross build's tests run under an emulator (qemu-user), and so does every program they start: the
// environment variable CYLGEN_EMULATOR holds its command, words separated by blanks.
inline std::vector<std::string> Emulator()
{
    std::vector<std::string> words;
    const char* env = std::getenv("CYLGEN_EMULATOR");
    std::istringstream in(env ? env : "");
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

struct TChildResult {
    int exit = -1;  // the exit status, or 128 + the signal that ended the child
    std::string out;
    std::string err;
};

// A pseudo-terminal in raw mode, so that what the child writes arrives byte for byte: `Test` is the side the
// test reads, `Child` the terminal the child writes to.
struct TRawTerminal {
    int Test = -1;
    int Child = -1;
};

inline TRawTerminal OpenRawTerminal()
{
    TRawTerminal t;
    t.Test = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (t.Test < 0 || ::grantpt(t.Test) != 0 || ::unlockpt(t.Test) != 0)
        throw std::runtime_error("no pseudo-terminal");
    t.Child = ::open(::ptsname(t.Test), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(t.Child, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(t.Child, TCSANOW, &raw);
    return t;
}

// Reads the child's standard output and error (the test's ends of their pipes or terminals; -1 for none) until
// both are closed, closes them, and waits for the child.
inline TChildResult CollectChild(pid_t pid, int outFd, int errFd)
{
    TChildResult result;
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = (outFd >= 0) + (errFd >= 0);
    while (open > 0 && ::poll(fds, 2, -1) >= 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                // The end of a pipe, or EIO from a terminal whose other side is closed.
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

// Waits up to `seconds` for the child to end and returns its wait status; -1, after killing it, when it has not
// ended by then, so that a hang fails a test instead of stalling it.
inline int WaitForChild(pid_t child, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

}  // namespace cylgen::test
