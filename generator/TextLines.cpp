/*
 * Cuts a box's text into length-limited lines, and builds such a text from lines.
 */
#include "generator/TextLines.h"

#include "base/LineBreaks.h"
#include "base/Utf8.h"

namespace cylgen {

std::vector<std::string> SplitBoxLines(std::string_view text)
{
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) {
        // The limit counts characters, so Utf8PrefixBytes turns it into the byte length substr
        // needs.
        lines.emplace_back(line.substr(0, Utf8PrefixBytes(line, MaxBoxLineChars)));
    });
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

}  // namespace cylgen
