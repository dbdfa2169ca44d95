// The window tests run on Qt's offscreen platform; a modal box that a test did not expect fails the test
// instead of waiting for a click.
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The offscreen platform reports what it cannot do on every window; that says nothing about the tests.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg)
        std::abort();
}

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(QuietMessages);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    int qtArgc = 1;
    cylgen::TApplication app(qtArgc, argv);
    cylgen::SetErrorBoxPresenter([](const QString& caption, const QString& text) {
        ADD_FAILURE() << "unexpected error box: " << caption.toStdString() << ": " << text.toStdString();
    });
    return RUN_ALL_TESTS();
}
