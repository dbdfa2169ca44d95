// The entry point: one window, its event loop, exit code 0 (1 when the session ended and the settings could
// not be saved).
#include "base/Version.h"
#include "ui/Application.h"
#include "ui/ControllerMenu.h"
#include "ui/CylinderForm.h"
#include "ui/PreviewMenu.h"
#include "ui/SessionEnd.h"

#include <QIcon>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <getopt.h>

namespace {

constexpr const char* HelpText =
    "Usage: cylgen [--help | --version]\n"
    "Opens the window of cylgen: type the start and end point of a straight cylindrical cut, the clearances,\n"
    "the feed, the roughing depth of cut and the finishing allowance, and the G-code program for a two-axis\n"
    "lathe is rebuilt on every change; File > Save As saves it as a .nc file. The machine set-up beside the\n"
    "inputs adds the tool, spindle, coolant and end in the words of the controller chosen under View >\n"
    "Controller; File > Open Job and Save Job As keep a job per part, and File > Set-up Sheet writes a PDF.\n"
    "Every input and the set-up are kept in the settings file Data.ini and restored at the next start.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Other arguments are not read. cylgen-cli writes the same program without the window.\n";

// --help and --version (or -h, -V, or an unambiguous abbreviation) print their text and end the process
// before the window, or Qt, starts: they need no display. Returns the exit status then; nothing for a start
// of the window, whose command line is otherwise not read.
std::optional<int> InfoOption(int argc, char** argv)
{
    static const option longOptions[] = {
        {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {nullptr, 0, nullptr, 0}};
    // getopt_long reorders the vector it reads: it gets a copy. opterr 0: other arguments pass unremarked.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    optind = 0;
    opterr = 0;
    for (int c; (c = ::getopt_long(argc, args.data(), "hV", longOptions, nullptr)) != -1;) {
        if (c != 'h' && c != 'V')
            continue;
        if (c == 'h')
            std::fputs(HelpText, stdout);
        else
            std::printf("cylgen %s\n", cylgen::Version);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = InfoOption(argc, argv))
        return *status;
    // Qt is handed only the program name: the command line is not read.
    int qtArgc = argc > 0 ? 1 : 0;
    try {
        cylgen::TApplication app(qtArgc, argv);
        QCoreApplication::setApplicationVersion(QString::fromLatin1(cylgen::Version));
        // The desktop entry installed beside the executable, so the desktop shows its name and icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("cylgen"));
        app.setWindowIcon(QIcon(QStringLiteral(":/cylgen/cylgen.png")));
        std::unique_ptr<cylgen::TCylinderForm> form;
        try {
            form = cylgen::TCylinderForm::Create();
            cylgen::AddPreviewMenu(*form);
            cylgen::AddControllerMenu(*form);
            // A session that ends closes the window as File > Exit does, which saves the settings.
            cylgen::CloseOnSessionEnd(*form);
            form->CentreOnScreen();
            form->show();
            app.exec();
        } catch (...) {
            cylgen::ShowException(std::current_exception());
        }
        // Ended by a signal, nobody may be there to close a box: a failure to save goes to standard error
        // and the exit status.
        if (cylgen::SessionEndSignal() != 0)
            cylgen::ReportErrorsOnStandardError();
        // Destroying the window saves the settings (FormDestroy).
        form.reset();
    } catch (...) {
        cylgen::ShowException(std::current_exception());
    }
    return cylgen::ErrorsReportedOnStandardError() ? 1 : 0;
}
