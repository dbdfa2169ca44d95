/*
 * Splits UTF-8 text by searching for bytes that can start a break and then checking each
 * candidate. The check is needed because E2 also leads other characters, such as the euro sign (E2
 * 82 AC). LineBreakLength gives 0 for those, and the search resumes one byte later.
 */
#include "base/LineBreaks.h"

namespace cylgen {

namespace {

// U+2028 and U+2029 in UTF-8: E2 80 A8 and E2 80 A9.
constexpr char SeparatorLead = '\xE2';

// The bytes that can start a line break.
std::string_view BreakStarts(LineBreaks breaks)
{
    return breaks == LineBreaks::Text ? std::string_view("\r\n\xE2") : std::string_view("\r\n");
}

}  // namespace

// `i` must lie inside the text.
std::size_t LineBreakLength(std::string_view text, std::size_t i, LineBreaks breaks)
{
    switch (text[i]) {
    case '\n': return 1;
    case '\r': return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    case SeparatorLead:
        if (breaks == LineBreaks::Text && i + 2 < text.size() && text[i + 1] == '\x80' &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9'))
            return 3;
        return 0;
    default: return 0;
    }
}

TextLine TakeLine(std::string_view& rest, LineBreaks breaks)
{
    const std::string_view starts = BreakStarts(breaks);
    std::size_t end = rest.find_first_of(starts);
    std::size_t length = 0;
    while (end != std::string_view::npos && (length = LineBreakLength(rest, end, breaks)) == 0)
        end = rest.find_first_of(starts, end + 1);
    if (end == std::string_view::npos)
        end = rest.size();
    // For "a\r\nb", `end` is 1 and `length` 2: Content is "a", WithBreak "a\r\n", and "b" remains.
    // Without a break `length` is 0, so both views hold the whole rest.
    const TextLine line{rest.substr(0, end), rest.substr(0, end + length)};
    rest.remove_prefix(end + length);
    return line;
}

bool HasLineBreak(std::string_view text, LineBreaks breaks)
{
    const std::string_view starts = BreakStarts(breaks);
    for (std::size_t i = text.find_first_of(starts); i != std::string_view::npos; i = text.find_first_of(starts, i + 1))
        if (LineBreakLength(text, i, breaks) != 0)
            return true;
    return false;
}

}  // namespace cylgen
