// cylgen-cli: the program of the current settings, without the window.
#include "Cli.h"
#include "PictureModule.h"
#include "Settings.h"

#include <cstdlib>
#include <exception>
#include <iostream>

#include <unistd.h>

int main(int argc, char** argv)
{
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        const std::string exe = cylgen::RunningExecutablePath();
        cylgen::TCliContext context{[](const char* name) { return std::getenv(name); }, exe,
                                    cylgen::PictureModuleWriter(exe)};
        context.In = &std::cin;
        context.OutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
        return cylgen::RunCli(args, std::cout, std::cerr, context);
    } catch (const std::exception& e) {
        std::cerr << "cylgen-cli: " << e.what() << std::endl;
        return 1;
    }
}
