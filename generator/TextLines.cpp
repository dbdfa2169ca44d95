#include "TextLines.h"

namespace cylgen {

namespace {

// Cuts a UTF-8 line after its first MaxBoxLineChars characters (a character starts at every byte that is not
// a continuation byte).
std::string_view CutLine(std::string_view line)
{
    if (line.size() <= MaxBoxLineChars)
        return line;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
            if (chars == MaxBoxLineChars)
                return line.substr(0, i);
            ++chars;
        }
    }
    return line;
}

} // namespace

std::vector<std::string> SplitBoxLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.emplace_back(CutLine(text.substr(start, i - start)));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // What follows the last line break is a line unless it is empty.
    if (start < text.size())
        lines.emplace_back(CutLine(text.substr(start)));
    return lines;
}

std::string JoinBoxLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

} // namespace cylgen
