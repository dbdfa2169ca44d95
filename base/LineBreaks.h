// The lines of a text: one set of rules for where a line ends, shared by the window, the command line, the
// settings file, saved programs and the toolpath reader.
#pragma once

#include <cstddef>
#include <string_view>

namespace cylgen {

// Which characters end a line.
enum class LineBreaks {
    // CR LF (one break), LF, CR, and the Unicode line and paragraph separators U+2028 and U+2029: the lines
    // of a text box, of the header and footer and of a program, the same in the window (whose text boxes
    // break lines at both separators) and on the command line.
    Text,
    // CR LF, LF and CR only: the lines of a settings file, inside which a separator is part of a value.
    File,
};

// The length in bytes of the line break that starts at byte `i` of a UTF-8 text; 0 when none starts there.
std::size_t LineBreakLength(std::string_view text, std::size_t i, LineBreaks breaks = LineBreaks::Text);

// One line of a text: its content, and the same with the break that ends it (nothing for a last line that
// has none).
struct TextLine {
    std::string_view Content;
    std::string_view WithBreak;
};

// Cuts the first line, with its break, off the front of `rest`.
TextLine TakeLine(std::string_view& rest, LineBreaks breaks = LineBreaks::Text);

// Whether the text holds a line break.
bool HasLineBreak(std::string_view text, LineBreaks breaks = LineBreaks::Text);

// Calls `f` with the content of every line in turn. A last line that is empty is not counted: a text ending
// in a line break gives no empty last line, an empty text gives no lines, a text of one break one empty line.
template <class F>
void ForEachLine(std::string_view text, F&& f, LineBreaks breaks = LineBreaks::Text)
{
    while (!text.empty())
        f(TakeLine(text, breaks).Content);
}

}  // namespace cylgen
