#include "Utf8.h"

#include <cstdint>

#include <unicode/utf8.h>

namespace cylgen {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

} // namespace

long NextUtf8Character(std::string_view text, std::size_t& i)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    return c < 0 ? -1 : static_cast<long>(c);
}

void AppendUtf8(std::string& out, char32_t c)
{
    std::uint8_t bytes[U8_MAX_LENGTH];
    std::size_t n = 0;
    U8_APPEND_UNSAFE(bytes, n, static_cast<std::uint32_t>(c));
    out.append(reinterpret_cast<const char*>(bytes), n);
}

std::string ToValidUtf8(std::string_view text)
{
    if (IsValidUtf8(text))
        return std::string(text);
    std::string out;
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
    if (text.size() <= chars)
        return text.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!U8_IS_TRAIL(static_cast<std::uint8_t>(text[i]))) {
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
    return i == text.size() ? c : -1;
}

} // namespace cylgen
