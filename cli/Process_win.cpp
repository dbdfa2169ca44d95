// cylgen-cli's process on Windows: the wide (UTF-16) command line and environment, binary standard streams.
#include "cli/Process.h"

#include "base/FileIO.h"

#include <map>
#include <optional>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h:
#include <shellapi.h>

namespace cylgen {

// Switches the streams to bytes and the console to UTF-8 for the object's life, while the
// functions below turn the system's UTF-16 texts into UTF-8.
TStandardStreams::TStandardStreams()
{
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
    ::_setmode(2, _O_BINARY);
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console, so with both output and error redirected the code
    // page is left alone and oldCodePage_ stays 0.
    if (::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
        ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode)) {
        oldCodePage_ = ::GetConsoleOutputCP();
        ::SetConsoleOutputCP(CP_UTF8);
    }
}

TStandardStreams::~TStandardStreams()
{
    if (oldCodePage_ != 0)
        ::SetConsoleOutputCP(oldCodePage_);
}

bool IsTerminal(int fd)
{
    DWORD mode = 0;
    return ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), &mode) != 0;
}

std::vector<std::string> Arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // Without the wide command line, argv is used as it stands.
    if (wide == nullptr)
        return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return args;
}

const char* Environment(const char* name)
{
    // Map entries do not move when others are added, so pointers returned earlier stay good.
    static std::map<std::string, std::optional<std::string>> kept;
    auto [it, added] = kept.try_emplace(name);
    // Only the first request for a name reads the environment; an unset variable is remembered
    // too, as an empty optional.
    if (added) {
        if (const wchar_t* value = ::_wgetenv(WideFromUtf8(name).c_str()))
            it->second = Utf8FromWide(value);
    }
    return it->second ? it->second->c_str() : nullptr;
}

}  // namespace cylgen
