// What cylgen-cli's process is given by the system it runs on: its arguments and environment as UTF-8, its
// standard streams made ready for bytes, and whether a stream is a terminal. Each system's way stands in
// Process_posix.cpp or Process_win.cpp.
#pragma once

#include <string>
#include <vector>

namespace cylgen {

// The descriptors of standard output and standard error.
inline constexpr int StdOut = 1;
inline constexpr int StdErr = 2;

// While it lives, the standard streams carry bytes as they are. On POSIX systems a reader that goes away
// (`| head`) makes a write to standard output fail with EPIPE, which is reported, instead of ending the
// process before its files are written. On Windows standard input, output and error are in binary mode (no CR
// added before LF, none taken away, no end at Ctrl-Z), and a console is told that the text is UTF-8 and given
// back its own code page at the end.
class TStandardStreams {
public:
    TStandardStreams();
    // Windows puts the console's code page back; on POSIX systems there is nothing to put back.
    ~TStandardStreams();  // NOLINT(performance-trivially-destructible): not trivial on Windows
    TStandardStreams(const TStandardStreams&) = delete;
    TStandardStreams& operator=(const TStandardStreams&) = delete;

private:
    unsigned oldCodePage_ = 0;
};

// Whether the descriptor is a terminal: on Windows a console (not every character device, the null device
// included, as _isatty would say).
bool IsTerminal(int fd);

// The arguments after the program's name, as UTF-8: on Windows as the system has them, in UTF-16 (argv is in
// the ANSI code page, which cannot hold every file name).
std::vector<std::string> Arguments(int argc, char** argv);

// An environment variable as UTF-8 (nullptr when unset), as getenv gives it; on Windows from the wide
// environment, kept for the rest of the run.
const char* Environment(const char* name);

}  // namespace cylgen
