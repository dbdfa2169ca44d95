// cylgen-cli's process on POSIX systems (Linux).
#include "cli/Process.h"

#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace cylgen {

// Ignores SIGPIPE for the whole process, beyond this object's life, and passes on the arguments,
// environment and terminal test as the system gives them.
TStandardStreams::TStandardStreams()
{
    std::signal(SIGPIPE, SIG_IGN);
}

TStandardStreams::~TStandardStreams() = default;

bool IsTerminal(int fd)
{
    return ::isatty(fd) == 1;
}

std::vector<std::string> Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

const char* Environment(const char* name)
{
    return std::getenv(name);
}

}  // namespace cylgen
