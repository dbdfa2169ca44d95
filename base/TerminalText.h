// What a terminal is shown of a text: its control characters in caret notation, so that a text cannot drive
// the terminal (clear it, move the cursor, set the window's title).
#pragma once

#include <string>
#include <string_view>

namespace cylgen {

// The text as a terminal shows it: control characters inside the lines in caret notation, as cat -v
// shows them (^[ for ESC, ^@ for NUL, ^? for DEL, M-^[ for U+009B); tabs and the CR LF line ends are kept.
std::string ShownOnTerminal(std::string_view text);

}  // namespace cylgen
