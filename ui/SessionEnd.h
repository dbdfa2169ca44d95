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

}  // namespace cylgen
