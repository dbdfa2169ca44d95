// Reading and writing characters, repairing foreign bytes, counting characters.
#include "base/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace cylgen;

namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct RepairCase {
    const char* name;
    std::string in;
    std::string out;
};

TEST(Utf8, ForeignBytesBecomeOneReplacementPerMaximalSubpart)
{
    // E2 82 is a proper start of a three-byte character, so cut short it becomes one replacement.
    // E0 must be followed by A0 to BF, so in E0 80 80 the lead stands alone and each 80 is a
    // stray: three replacements. F4 90 80 80 gives four in the same way, since F4 allows at most
    // 8F next.
    const RepairCase cases[] = {
        {"ASCII and valid characters", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",
         "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"},
        {"stray continuation byte", "a\x80z", "a" + R + "z"},
        {"bytes never used", "\xFF\xFE\xC0\xC1\xF5", R + R + R + R + R},
        {"truncated two-byte at end", "a\xC3", "a" + R},
        {"truncated three-byte", "\xE2\x82z", R + "z"},
        {"truncated four-byte", "\xF0\x9F\x98z", R + "z"},
        {"overlong three-byte", "\xE0\x80\x80", R + R + R},
        {"overlong two-byte", "\xC0\xAF", R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"highest character", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"line ends are never swallowed", "\xE2\r\n\xC3\n", R + "\r\n" + R + "\n"},
        {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToValidUtf8(c.in), c.out) << c.name;
        EXPECT_TRUE(IsValidUtf8(ToValidUtf8(c.in))) << c.name;
        // Repair must change a text exactly when it is ill-formed, so comparing input and expected
        // output also gives the expected validity.
        EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out) << c.name;
    }
}

TEST(Utf8, PrefixCountsCharactersNotBytes)
{
    EXPECT_EQ(Utf8PrefixBytes("abc", 2), 2u);
    EXPECT_EQ(Utf8PrefixBytes("abc", 5), 3u);
    // Two, three and four bytes make 9 for three characters. The literal is split because "a" is a
    // hex digit and would otherwise be read as part of the \x80 escape.
    EXPECT_EQ(Utf8PrefixBytes("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
                              "a",
                              3),
              9u);
    EXPECT_EQ(Utf8PrefixBytes("\xC3\xA9\xC3\xA9", 1), 2u);
    EXPECT_EQ(Utf8PrefixBytes("", 0), 0u);
    EXPECT_EQ(Utf8PrefixBytes("ab", 0), 0u);
}

TEST(Utf8, EveryLengthIsWrittenAndReadBack)
{
    // The values sit on both sides of each change of length: 7F and 80, 7FF and 800, FFFF and
    // 10000, up to the highest character.
    const std::pair<char32_t, std::string> cases[] = {
        {U'.', "."},
        {U',', ","},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x66B, "\xD9\xAB"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x2028, "\xE2\x80\xA8"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [c, bytes] : cases) {
        // The leading "x" shows that AppendUtf8 keeps what is already there, and makes the read
        // below start at index 1 instead of 0.
        std::string out = "x";
        AppendUtf8(out, c);
        EXPECT_EQ(out, "x" + bytes) << static_cast<long>(c);
        std::size_t i = 1;
        EXPECT_EQ(NextUtf8Character(out, i), static_cast<long>(c));
        EXPECT_EQ(i, out.size());
    }
    // An ill-formed sequence is stepped over by its maximal subpart.
    std::size_t i = 0;
    // E2 82 is skipped as one unit and the index stops at 2, so the "z" is still there for the
    // next read.
    EXPECT_EQ(NextUtf8Character("\xE2\x82z", i), -1);
    EXPECT_EQ(i, 2u);
}

TEST(Utf8, SingleCharacter)
{
    EXPECT_EQ(SingleUtf8Character(","), ',');
    EXPECT_EQ(SingleUtf8Character("\xD9\xAB"), 0x66B);  // Arabic decimal separator
    EXPECT_EQ(SingleUtf8Character("\xE2\x80\xA4"), 0x2024);
    EXPECT_EQ(SingleUtf8Character("\xF0\x9F\x98\x80"), 0x1F600);
    // Empty text, two characters, an ill-formed byte, a truncated character, and a valid character
    // with another behind it all give the same -1.
    for (const char* bad : {"", ",,", ".a", "\xFF", "\xC3", "\xD9\xAB,"})
        EXPECT_EQ(SingleUtf8Character(bad), -1) << bad;
}

}  // namespace
