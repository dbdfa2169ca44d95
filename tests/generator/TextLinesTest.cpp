/*
 * Checks how box text is split into lines and joined again, with a break taken as the end of a
 * line, so nothing follows a final break.
 */
#include "generator/TextLines.h"

#include <gtest/gtest.h>

using namespace cylgen;
using Lines = std::vector<std::string>;

TEST(SplitBoxLines, BreaksAndTheLastEmptyLine)
{
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},
        {"\n\n", {"", ""}},
        {"  g54  \n", {"  g54  "}},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         {"a", "b"}},  // the line and paragraph separators
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(SplitBoxLines(text), lines) << text;
}

TEST(SplitBoxLines, CutsLongLinesAtCharacters)
{
    const std::string longAscii(5000, 'a');
    // The 904 characters past the limit are dropped, not wrapped onto a new line, and reading
    // resumes after the break.
    EXPECT_EQ(SplitBoxLines(longAscii + "\nb"), (Lines{std::string(4096, 'a'), "b"}));
    std::string umlauts;
    for (int i = 0; i < 4100; ++i)
        umlauts += "ü";
    // The limit counts characters, not bytes: 4096 two-byte letters survive, 8192 bytes of 8200.
    const auto lines = SplitBoxLines(umlauts);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 4096u * 2);
}

TEST(JoinBoxLines, RoundTrip)
{
    // Joining has to end a last empty line with its own break, or {"a", ""} would return as {"a"}.
    for (const Lines& lines : {Lines{}, Lines{""}, Lines{"a", "", "b"}, Lines{"a", ""}})
        EXPECT_EQ(SplitBoxLines(JoinBoxLines(lines)), lines);
}
