// The end of the session on POSIX systems: SIGTERM, SIGHUP and SIGINT, heard through a pipe in the event loop.
#include "ui/SessionEnd.h"

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace cylgen {

namespace {

// The write end of the pipe through which a signal reaches the event loop.
int signalPipe = -1;

// A signal handler may do next to nothing: it writes the signal's number, which the event loop reads.
extern "C" void OnSessionEndSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe, &byte, 1);
    errno = saved;
}

}  // namespace

void CloseOnSessionEnd(QWidget& window)
{
    int fds[2];
    if (signalPipe >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalPipe = fds[1];
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, fd = fds[0]] {
        char bytes[64];
        for (ssize_t n; (n = ::read(fd, bytes, sizeof bytes)) > 0;)
            NoteSessionEndSignal(static_cast<unsigned char>(bytes[0]));  // a signal number, below 128
        window.close();
    });
    struct sigaction action {};
    action.sa_handler = OnSessionEndSignal;
    sigemptyset(&action.sa_mask);
    // Once: should the window not end (a save that never returns), the same signal again ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction old {};
        // Started with the signal ignored (nohup, a background job): it stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace cylgen
