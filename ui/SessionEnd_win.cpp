// The end of the session on Windows: signing out or shutting down.
#include "ui/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QWidget>

#include <csignal>

namespace cylgen {

// Windows ends the session with WM_QUERYENDSESSION, which Qt hands on as commitDataRequest: the window is
// closed there, and its settings saved, before Windows ends the process.
void CloseOnSessionEnd(QWidget& window)
{
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, &window,
        [&window](QSessionManager&) {
            NoteSessionEndSignal(SIGTERM);
            window.close();
        },
        Qt::DirectConnection);
}

}  // namespace cylgen
