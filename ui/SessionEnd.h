// The end of the user's session (logout, kill, a closed terminal, Ctrl+C; on Windows, signing out or shutting
// down) closes the window as File > Exit does, so that its settings are saved.
#pragma once

class QWidget;

namespace cylgen {

// From now on SIGTERM, SIGHUP and SIGINT close `window` from the event loop instead of ending the process at
// once; a signal that was ignored when the process started stays ignored. Each does so once: the same signal
// again ends the process as it would have without this.
void CloseOnSessionEnd(QWidget& window);

// The signal that closed the window, or 0 when none did.
int SessionEndSignal();

// Keeps the signal that ended the session, the first one only: each system's way of hearing the end
// (SessionEnd_posix.cpp, SessionEnd_win.cpp) tells it here; Windows' end of the session counts as SIGTERM.
void NoteSessionEndSignal(int signal);

}  // namespace cylgen
