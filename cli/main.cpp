// cylgen-cli: the program of the current settings, without the window.
#include "cli/Cli.h"
#include "cli/PictureModule.h"
#include "cli/Streams.h"
#include "settings/Settings.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "base/FileIO.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h:
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

constexpr int StdOut = 1;
constexpr int StdErr = 2;

// A console: _isatty would say so of every character device, the null device included.
bool IsTerminal(int fd)
{
    DWORD mode = 0;
    return ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), &mode) != 0;
}

// The arguments as Windows has them, in UTF-16, as UTF-8: argv is in the ANSI code page, which cannot hold
// every file name.
std::vector<std::string> Arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(cylgen::Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return args;
}

// An environment variable as UTF-8 (the wide environment, not the ANSI one), kept for the rest of the run.
const char* Environment(const char* name)
{
    static std::map<std::string, std::optional<std::string>> kept;
    auto [it, added] = kept.try_emplace(name);
    if (added) {
        if (const wchar_t* value = ::_wgetenv(cylgen::WideFromUtf8(name).c_str()))
            it->second = cylgen::Utf8FromWide(value);
    }
    return it->second ? it->second->c_str() : nullptr;
}

// Standard input, output and error carry bytes as they are (no CR added before LF, no CR taken away, no end
// at Ctrl-Z): the programs' line ends are the generator's. A console is told that the text is UTF-8, and
// given back its own code page at the end.
class TWindowsStreams {
public:
    TWindowsStreams()
    {
        ::_setmode(0, _O_BINARY);
        ::_setmode(1, _O_BINARY);
        ::_setmode(2, _O_BINARY);
        DWORD mode = 0;
        if (::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
            ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode)) {
            oldCodePage_ = ::GetConsoleOutputCP();
            ::SetConsoleOutputCP(CP_UTF8);
        }
    }
    ~TWindowsStreams()
    {
        if (oldCodePage_ != 0)
            ::SetConsoleOutputCP(oldCodePage_);
    }
    TWindowsStreams(const TWindowsStreams&) = delete;
    TWindowsStreams& operator=(const TWindowsStreams&) = delete;

private:
    UINT oldCodePage_ = 0;
};

#else

constexpr int StdOut = STDOUT_FILENO;
constexpr int StdErr = STDERR_FILENO;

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

#endif

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    const TWindowsStreams streams;
#else
    // A reader that goes away (`| head`) makes a write to standard output fail with EPIPE, which is reported,
    // instead of ending the process before its files are written.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // A terminal is shown what is written to it, not driven by it: a control character that a setting or a
    // program carries into a message is shown in caret notation.
    using cylgen::TDescriptorBuffer;
    TDescriptorBuffer outBuffer(StdOut, TDescriptorBuffer::Flush::WhenAsked, false);
    TDescriptorBuffer errBuffer(StdErr, TDescriptorBuffer::Flush::EachLine, IsTerminal(StdErr));
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    try {
        const std::vector<std::string> args = Arguments(argc, argv);
        const std::string exe = cylgen::RunningExecutablePath();
        cylgen::TCliContext context{Environment, exe, cylgen::PictureModuleWriter(exe)};
        context.In = &std::cin;
        context.OutIsTerminal = IsTerminal(StdOut);
        context.OutErrno = [&outBuffer] { return outBuffer.Errno(); };
        const int status = cylgen::RunCli(args, out, err, context);
        err.flush();
        return status;
    } catch (const std::exception& e) {
        err << "cylgen-cli: " << e.what() << std::endl;
        return 1;
    }
}
