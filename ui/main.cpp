// The entry point: one window, its event loop, exit code 0.
#include "Application.h"
#include "CylinderForm.h"
#include "PreviewWindow.h"
#include "SessionEnd.h"

#include <QIcon>

#include <memory>

int main(int argc, char** argv)
{
    // Qt is handed only the program name: the command line is not read.
    int qtArgc = argc > 0 ? 1 : 0;
    try {
        cylgen::TApplication app(qtArgc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
        // The desktop entry installed beside the executable, so the desktop shows its name and icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("cylgen"));
        app.setWindowIcon(QIcon(QStringLiteral(":/cylgen/cylgen.png")));
        std::unique_ptr<cylgen::TCylinderForm> form;
        try {
            form = cylgen::TCylinderForm::Create();
            cylgen::AddPreviewMenu(*form);
            // A session that ends closes the window as File > Exit does, which saves the settings.
            cylgen::CloseOnSessionEnd(*form);
            form->CentreOnScreen();
            form->show();
            app.exec();
        } catch (...) {
            cylgen::ShowException(std::current_exception());
        }
        // Destroying the window saves the settings (FormDestroy).
        form.reset();
    } catch (...) {
        cylgen::ShowException(std::current_exception());
    }
    return 0;
}
