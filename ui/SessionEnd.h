// The end of the user's session (logout, kill, a closed terminal) closes the window as File > Exit does, so
// that its settings are saved.
#pragma once

class QWidget;

namespace cylgen {

// From now on SIGTERM and SIGHUP close `window` from the event loop instead of ending the process at once.
void CloseOnSessionEnd(QWidget& window);

} // namespace cylgen
