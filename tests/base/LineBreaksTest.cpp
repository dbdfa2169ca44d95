// Where lines end: the rules every reader of lines shares.
#include "base/LineBreaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cylgen;

namespace {

using Lines = std::vector<std::string>;

const std::string Ls = "\xE2\x80\xA8";  // U+2028 LINE SEPARATOR
const std::string Ps = "\xE2\x80\xA9";  // U+2029 PARAGRAPH SEPARATOR

// Collects the lines as strings of their own, so the result does not depend on the views handed to
// the callback.
Lines Split(std::string_view text, LineBreaks breaks)
{
    Lines lines;
    ForEachLine(
        text, [&](std::string_view line) { lines.emplace_back(line); }, breaks);
    return lines;
}

// One text with the lines expected under each rule; the two lists differ only where U+2028 or
// U+2029 occurs, which break lines under Text but are content under File.
struct SplitCase {
    std::string text;
    Lines textLines;  // LineBreaks::Text
    Lines fileLines;  // LineBreaks::File
};

TEST(ForEachLine, BreaksAndTheLastEmptyLine)
{
    // CR LF is one break, but "\r\r\n" is a lone CR and then CR LF, so two empty lines, and "\n\r"
    // is two breaks as well. A break at the very end starts no further line: "a\n\n" gives "a" and
    // "".
    const SplitCase cases[] = {
        {"", {}, {}},
        {"\n", {""}, {""}},
        {"\r\n", {""}, {""}},
        {"\r\r\n", {"", ""}, {"", ""}},
        {"\n\r", {"", ""}, {"", ""}},
        {"a", {"a"}, {"a"}},
        {"a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}, {"a", "b", "c", "", "d"}},
        {"a\n\n", {"a", ""}, {"a", ""}},
        {"a" + Ls + "b" + Ps + "c", {"a", "b", "c"}, {"a" + Ls + "b" + Ps + "c"}},
        {"a" + Ps, {"a"}, {"a" + Ps}},
        {"\r" + Ls, {"", ""}, {"", Ls}},
        // Other characters that start with the same byte are no breaks, whole or cut short.
        {"\xE2\x80\xA4x\xE2\x82\xAC\xE2\x80",
         {"\xE2\x80\xA4x\xE2\x82\xAC\xE2\x80"},
         {"\xE2\x80\xA4x\xE2\x82\xAC\xE2\x80"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.text, LineBreaks::Text), c.textLines) << c.text;
        EXPECT_EQ(Split(c.text, LineBreaks::File), c.fileLines) << c.text;
        // A text without a break comes back as one line equal to itself, so any other result means
        // a break was found. The empty text gives no lines at all and needs the separate test.
        EXPECT_EQ(HasLineBreak(c.text, LineBreaks::Text), !c.text.empty() && c.textLines != Lines{c.text}) << c.text;
    }
}

TEST(TakeLine, KeepsTheBreakWithTheLine)
{
    const std::string text = "a\r\nb" + Ls + "c\rd";
    std::string_view rest = text;
    std::vector<std::pair<std::string, std::string>> taken;
    // TakeLine must shorten rest by the line and its break, or this loop would not end. The last
    // line has no break, so both of its parts are "d".
    while (!rest.empty()) {
        const TextLine line = TakeLine(rest, LineBreaks::Text);
        taken.emplace_back(line.Content, line.WithBreak);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "a\r\n"}, {"b", "b" + Ls}, {"c", "c\r"}, {"d", "d"}};
    EXPECT_EQ(taken, expected);
}

}  // namespace
