// Characters of the ASCII range, as every reader of a text here classifies them: independent of the process
// locale, and false for every byte outside ASCII.
#pragma once

#include <string_view>

namespace cylgen {

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}
constexpr bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsLetter(char c)
{
    return IsLower(c) || IsUpper(c);
}

// A blank within a line: space or tab.
constexpr bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
// White space: a blank, or LF, VT, FF or CR.
constexpr bool IsSpace(char c)
{
    return IsBlank(c) || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// The text without the blanks around it.
constexpr std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

constexpr char Upper(char c)
{
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char Lower(char c)
{
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace cylgen
