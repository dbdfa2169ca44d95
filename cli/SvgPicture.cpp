// cylgen-cli's picture module: the toolpath preview's picture of a generated program, drawn headless.
#include "cli/CliPicture.h"

#include "preview/ToolpathPicture.h"
#include "toolpath/Toolpath.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <memory>
#include <type_traits>

namespace {

// Qt's remarks about the surroundings ("XDG_RUNTIME_DIR not set", missing fonts' configuration) say nothing
// about the picture, whose success or failure the save reports; only Qt's serious errors are printed.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "cylgen-cli: %s\n", message.toLocal8Bit().constData());
}

// The texts of the picture need a QGuiApplication, which always runs on Qt's offscreen platform: the picture
// is drawn into a file, and a platform named in QT_QPA_PLATFORM (for the user's windows) may need a display
// that is not there, where Qt would abort the whole command. "-platform" overrides the environment.
void WriteSvg(const cylgen::TCliPicture& picture)
{
    const QtMessageHandler previous = qInstallMessageHandler(QtMessages);
    struct Restore {
        QtMessageHandler handler;
        ~Restore() { qInstallMessageHandler(handler); }
    } restore{previous};
    // Qt keeps references to both for the application's life.
    static char name[] = "cylgen-cli";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    static int argc = 3;
    std::unique_ptr<QGuiApplication> app;
    if (!qGuiApp)
        app = std::make_unique<QGuiApplication>(argc, argv);
    const cylgen::TToolpath path = cylgen::BuildToolpath(
        picture.Program, cylgen::RequestForInputs(*picture.Inputs, picture.Separator, picture.Controller));
    cylgen::SavePictureSvg(picture.Path, path);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool cylgen_cli_write_svg(const cylgen::TCliPicture* picture,
                                                                            std::string* error)
{
    try {
        WriteSvg(*picture);
        return true;
    } catch (const std::exception& e) {
        *error = e.what();
    } catch (...) {
        *error = "Unknown error";
    }
    return false;
}

static_assert(std::is_same_v<decltype(&cylgen_cli_write_svg), cylgen::CliPictureWriter>);
