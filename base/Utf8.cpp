/*
 * Converts between UTF-8, Windows-1252 and UTF-16 kept as bytes, and checks, repairs and measures
 * UTF-8. Decoding rests on NextUtf8Character, which moves the caller's index by at least one byte
 * per call, so the loops around it end on any input. Its -1 leaves the choice to the caller:
 * reject the text or write U+FFFD. AppendUtf8 checks nothing, so surrogates must be paired or
 * replaced before they reach it.
 */
#include "base/Utf8.h"

#include <cstdint>

namespace cylgen {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(std::uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

bool IsLeadSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsTrailSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

// `i` must be below the text's size, as the lead byte is read without a check.
long NextUtf8Character(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i++);
    if (lead < 0x80)
        return lead;
    // The lead byte gives the number of continuation bytes and the range the first of them must lie in: that
    // range is what rules out overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    std::size_t more = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    long c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        c = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // 80 to C1 and F5 to FF start no sequence, and only that one byte is consumed.
        return -1;
    }
    // The ill-formed part ends before the first byte that cannot continue the sequence.
    for (; more > 0; --more) {
        // The offending byte is not consumed and may start the next character. ED A0 80 gives -1
        // three times: A0 is above ED's limit of 9F, and neither A0 nor 80 can lead.
        if (i >= text.size() || byte(i) < low || byte(i) > high)
            return -1;
        // Each byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (byte(i++) & 0x3F);
        // The narrower range applies to the first continuation byte only.
        low = 0x80;
        high = 0xBF;
    }
    return c;
}

void AppendUtf8(std::string& out, char32_t c)
{
    const auto put = [&](std::uint32_t b) { out += static_cast<char>(b); };
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | ((code >> 18) & 0x07));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
}

std::string ToValidUtf8(std::string_view text)
{
    if (IsValidUtf8(text))
        return std::string(text);
    std::string out;
    // A little room to spare, as one bad byte grows into the three of U+FFFD.
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        if (NextUtf8Character(text, i) < 0)
            out += Replacement;
        else
            out.append(text.substr(start, i - start));
    }
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size())
        if (NextUtf8Character(text, i) < 0)
            return false;
    return true;
}

std::size_t Utf8PrefixBytes(std::string_view text, std::size_t chars)
{
    // A character takes at least one byte, so a text of no more than `chars` bytes needs no scan.
    if (text.size() <= chars)
        return text.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsContinuation(static_cast<std::uint8_t>(text[i]))) {
            // Stops at the start of the character after the last one wanted, never inside one: for
            // 61 C3 A9 62 and 2 characters the result is 3.
            if (count == chars)
                return i;
            ++count;
        }
    }
    return text.size();
}

long SingleUtf8Character(std::string_view text)
{
    if (text.empty())
        return -1;
    std::size_t i = 0;
    const long c = NextUtf8Character(text, i);
    // A second character leaves `i` short of the end.
    return i == text.size() ? c : -1;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    // 0x80 to 0x9F; 0 marks the five codes the code page leaves unused.
    static constexpr char16_t High[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        // The cast matters where char is signed, as the table index must not be negative. 0x80
        // gives U+20AC from the table; 0x81 finds 0 there and becomes U+0081.
        const auto byte = static_cast<std::uint8_t>(b);
        if (byte < 0x80)
            out += b;
        else if (byte < 0xA0 && High[byte - 0x80] != 0)
            AppendUtf8(out, High[byte - 0x80]);
        else
            AppendUtf8(out, byte);
    }
    return out;
}

Utf16Order Utf16ByteOrderMarkOf(std::string_view bytes)
{
    // substr shortens itself for a text under two bytes, which then matches neither mark.
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return Utf16Order::LittleEndian;
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return Utf16Order::BigEndian;
    return Utf16Order::None;
}

std::string Utf16ToUtf8(std::string_view bytes, Utf16Order order)
{
    const bool big = order == Utf16Order::BigEndian;
    const std::size_t units = bytes.size() / 2;
    // Bytes 20 AC are 0x20AC in big-endian order and 0xAC20 in little-endian.
    const auto unit = [&](std::size_t k) {
        const auto a = static_cast<std::uint8_t>(bytes[2 * k]), b = static_cast<std::uint8_t>(bytes[2 * k + 1]);
        return static_cast<char16_t>(big ? (a << 8) | b : (b << 8) | a);
    };
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t k = 0; k < units; ++k) {
        const char16_t c = unit(k);
        if (IsLeadSurrogate(c) && k + 1 < units && IsTrailSurrogate(unit(k + 1))) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The trail unit is used up
            // here, hence the extra step of `k`.
            AppendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{unit(k + 1)} - 0xDC00));
            ++k;
        } else {
            AppendUtf8(out, IsLeadSurrogate(c) || IsTrailSurrogate(c) ? char32_t{0xFFFD} : char32_t{c});
        }
    }
    if (bytes.size() % 2 != 0)
        out += Replacement;
    return out;
}

std::string Utf8ToUtf16(std::string_view text, Utf16Order order)
{
    const bool big = order == Utf16Order::BigEndian;
    std::string out;
    out.reserve(text.size() * 2);
    const auto put = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big ? hi : lo;
        out += big ? lo : hi;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        long c = NextUtf8Character(text, i);
        if (c < 0)
            c = 0xFFFD;
        if (c > 0xFFFF) {
            // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D
            // and whose lower ten, 0x200, give DE00.
            put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace cylgen
