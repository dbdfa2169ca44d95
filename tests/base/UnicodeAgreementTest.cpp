// Our UTF-8 and UTF-16 code and the capitals table against the system's Unicode library (ICU), which the
// programs no longer link: every character, every short byte sequence.
#include "base/Utf8.h"
#include "generator/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace cylgen {
namespace {

// What ICU reads from the start of the bytes: the character (-1 when ill-formed) and how many bytes it took.
std::pair<long, std::size_t> IcuNext(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t i = 0;
    UChar32 c;
    U8_NEXT(data, i, bytes.size(), c);
    return {c < 0 ? -1 : static_cast<long>(c), i};
}

testing::AssertionResult SameReading(const std::string& bytes)
{
    std::size_t i = 0;
    const long c = NextUtf8Character(bytes, i);
    const auto [icuC, icuI] = IcuNext(bytes);
    if (c == icuC && i == icuI)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(bytes) << ": we read " << c << " in " << i
                                       << " bytes, ICU " << icuC << " in " << icuI;
}

TEST(UnicodeAgreement, ReadsEveryByteSequenceUpToThreeBytesAsIcuDoes)
{
    std::string s(3, '\0');
    for (int a = 0; a < 256; ++a) {
        ASSERT_TRUE(SameReading(std::string(1, static_cast<char>(a))));
        for (int b = 0; b < 256; ++b) {
            ASSERT_TRUE(SameReading({static_cast<char>(a), static_cast<char>(b)}));
            if (a < 0xC0)
                continue;  // a continuation or ASCII byte: the third byte is never looked at
            s[0] = static_cast<char>(a);
            s[1] = static_cast<char>(b);
            for (int c = 0; c < 256; ++c) {
                s[2] = static_cast<char>(c);
                ASSERT_TRUE(SameReading(s));
            }
        }
    }
}

TEST(UnicodeAgreement, ReadsFourByteSequencesAsIcuDoes)
{
    // Every lead byte from F0 on, with continuation bytes at and around each boundary.
    const int edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xF4, 0xFF};
    for (int a = 0xF0; a < 256; ++a)
        for (const int b : edges)
            for (const int c : edges)
                for (const int d : edges)
                    ASSERT_TRUE(SameReading(
                        {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)}));
}

TEST(UnicodeAgreement, WritesEveryCharacterAsIcuDoes)
{
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        std::uint8_t bytes[U8_MAX_LENGTH];
        std::size_t n = 0;
        U8_APPEND_UNSAFE(bytes, n, c);
        std::string ours;
        AppendUtf8(ours, static_cast<char32_t>(c));
        ASSERT_EQ(ours, std::string(reinterpret_cast<const char*>(bytes), n)) << c;
        if (U_IS_SURROGATE(c))
            continue;
        // And through UTF-16 (little-endian, as ICU splits it) back again.
        std::u16string units;
        if (c > 0xFFFF)
            units = {static_cast<char16_t>(U16_LEAD(c)), static_cast<char16_t>(U16_TRAIL(c))};
        else
            units = {static_cast<char16_t>(c)};
        std::string le;
        for (const char16_t u : units) {
            le += static_cast<char>(u & 0xFF);
            le += static_cast<char>(u >> 8);
        }
        ASSERT_EQ(Utf8ToUtf16(ours, Utf16Order::LittleEndian), le) << c;
        ASSERT_EQ(Utf16ToUtf8(le, Utf16Order::LittleEndian), ours) << c;
    }
}

TEST(UnicodeAgreement, CapitalsAreIcusSimpleMappingThatKeepsTheLetter)
{
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        if (U_IS_SURROGATE(c))
            continue;
        const UChar32 upper = u_toupper(c);
        const bool keepsTheLetter = u_tolower(upper) == c || c == 0x03C2;  // the final sigma
        std::string in, expected;
        AppendUtf8(in, static_cast<char32_t>(c));
        AppendUtf8(expected, static_cast<char32_t>(keepsTheLetter ? upper : c));
        ASSERT_EQ(AnsiUpperCase(in), expected) << c;
    }
}

}  // namespace
}  // namespace cylgen
