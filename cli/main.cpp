// cylgen-cli: the program of the current settings, without the window.
#include "cli/Cli.h"
#include "cli/PictureModule.h"
#include "cli/Streams.h"
#include "settings/Settings.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <ostream>

#include <unistd.h>

int main(int argc, char** argv)
{
    // A reader that goes away (`| head`) makes a write to standard output fail with EPIPE, which is reported,
    // instead of ending the process before its files are written.
    std::signal(SIGPIPE, SIG_IGN);
    // A terminal is shown what is written to it, not driven by it: a control character that a setting or a
    // program carries into a message is shown in caret notation.
    using cylgen::TDescriptorBuffer;
    TDescriptorBuffer outBuffer(STDOUT_FILENO, TDescriptorBuffer::Flush::WhenAsked, false);
    TDescriptorBuffer errBuffer(STDERR_FILENO, TDescriptorBuffer::Flush::EachLine, ::isatty(STDERR_FILENO) == 1);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        const std::string exe = cylgen::RunningExecutablePath();
        cylgen::TCliContext context{[](const char* name) { return std::getenv(name); }, exe,
                                    cylgen::PictureModuleWriter(exe)};
        context.In = &std::cin;
        context.OutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
        context.OutErrno = [&outBuffer] { return outBuffer.Errno(); };
        const int status = cylgen::RunCli(args, out, err, context);
        err.flush();
        return status;
    } catch (const std::exception& e) {
        err << "cylgen-cli: " << e.what() << std::endl;
        return 1;
    }
}
