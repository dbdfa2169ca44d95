// cylgen-cli: the program of the current settings, without the window.
#include "cli/Cli.h"
#include "cli/PictureModule.h"
#include "cli/Process.h"
#include "cli/Streams.h"
#include "settings/Settings.h"

#include <exception>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Bytes in and out as they are, and a reader that goes away reported rather than ending the process.
    const cylgen::TStandardStreams streams;
    // A terminal is shown what is written to it, not driven by it: a control character that a setting or a
    // program carries into a message is shown in caret notation.
    using cylgen::TDescriptorBuffer;
    TDescriptorBuffer outBuffer(cylgen::StdOut, TDescriptorBuffer::Flush::WhenAsked, false);
    TDescriptorBuffer errBuffer(cylgen::StdErr, TDescriptorBuffer::Flush::EachLine, cylgen::IsTerminal(cylgen::StdErr));
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    try {
        const std::vector<std::string> args = cylgen::Arguments(argc, argv);
        const std::string exe = cylgen::RunningExecutablePath();
        cylgen::TCliContext context{cylgen::Environment, exe, cylgen::PictureModuleWriter(exe)};
        context.In = &std::cin;
        context.OutIsTerminal = cylgen::IsTerminal(cylgen::StdOut);
        context.OutErrno = [&outBuffer] { return outBuffer.Errno(); };
        const int status = cylgen::RunCli(args, out, err, context);
        err.flush();
        return status;
    } catch (const std::exception& e) {
        err << "cylgen-cli: " << e.what() << std::endl;
        return 1;
    }
}
