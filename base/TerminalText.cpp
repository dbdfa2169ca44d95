#include "base/TerminalText.h"

namespace cylgen {

std::string ShownOnTerminal(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Tabs and line ends pass as they are; the other C0 controls are shown in caret notation.
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') {
            shown += '^';
            shown += static_cast<char>(c + 0x40);
        } else if (c == 0x7F) {
            shown += "^?";
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080..U+009F, the C1 controls (U+009B starts a terminal command like ESC [).
            shown += "M-^";
            shown += static_cast<char>(static_cast<unsigned char>(text[++i]) - 0x80 + 0x40);
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace cylgen
