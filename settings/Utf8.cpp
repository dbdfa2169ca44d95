/*
 * Checks, repairs, measures and decodes UTF-8 text. SequenceAt judges one sequence at a time, and
 * validation, repair and single-character decoding all rest on it, so they agree on what is
 * well-formed. Utf8PrefixBytes alone does without it: it only tells continuation bytes from the
 * rest, so its counts are of true characters only for well-formed text.
 */
#include "Utf8.h"

namespace cylgen {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed sequence that starts at `i`, or 0 when it is ill-formed; `bad` then receives
// the length of its maximal ill-formed subpart (at least 1).
std::size_t SequenceAt(std::string_view s, std::size_t i, std::size_t& bad)
{
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        if (lead == 0xE0)
            lo = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;  // nothing above U+10FFFF
    } else {
        // Stray continuation bytes, C0 and C1 (which could only begin overlong forms) and F5
        // upwards start no sequence, so each is bad on its own.
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const std::size_t at = i + k;
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        if (at >= s.size() || byte(at) < min || byte(at) > max) {
            // The k bytes before the failing one are the bad part, and the failing byte is looked
            // at afresh. E2 82 41 gives bad = 2, then 41 is read as a letter; ED A0 80 fails at
            // its second byte, so all three bytes are bad singly.
            bad = k;
            return 0;
        }
    }
    return len;
}

} // namespace

std::string ToValidUtf8(std::string_view text)
{
    if (IsValidUtf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t bad = 0;
        const std::size_t len = SequenceAt(text, i, bad);
        if (len != 0) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += Replacement;
            // `bad` is at least 1 here, so the loop moves on. One replacement stands for the whole
            // bad part, not for each byte.
            i += bad;
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t bad = 0;
        const std::size_t len = SequenceAt(text, i, bad);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::size_t Utf8PrefixBytes(std::string_view text, std::size_t chars)
{
    // A character takes at least one byte, so text with no more bytes than `chars` fits whole
    // without counting.
    if (text.size() <= chars)
        return text.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte that is not a continuation byte starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Stops where the first surplus character starts, so no character is split. For 61 C3
            // A9 62 and chars = 2, the byte 62 is the third start and the result is 3.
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
    std::size_t bad = 0;
    const std::size_t len = SequenceAt(text, 0, bad);
    // Ill-formed text and text with anything after its first character both give -1, like empty
    // text.
    if (len == 0 || len != text.size())
        return -1;
    const auto b = [&](std::size_t k) { return static_cast<unsigned long>(static_cast<unsigned char>(text[k])); };
    switch (len) {
    case 1: return static_cast<long>(b(0));
    // Each continuation byte adds six bits below the lead's own: C3 A9 gives (3 << 6) | 0x29 =
    // 233, U+00E9.
    case 2: return static_cast<long>(((b(0) & 0x1F) << 6) | (b(1) & 0x3F));
    case 3: return static_cast<long>(((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
    default:
        return static_cast<long>(((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F));
    }
}

} // namespace cylgen
