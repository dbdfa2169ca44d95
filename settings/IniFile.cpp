/*
 * Reads one named section of an INI text into a list of keys and writes it back while the lines of
 * other sections stay as they were. Loading goes from the file's text through ReadSectionText,
 * which cleans each value with ReadValue. Saving decodes the old text, picks a line end, drops the
 * old section, appends the new one at the end of the text and restores the encoding. Loading turns
 * a file error into an empty list, whereas saving does not catch one.
 */
#include "settings/IniFile.h"

#include "base/Chars.h"

#include <algorithm>
#include <unordered_map>

namespace cylgen {

namespace ini {

std::string FoldCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = Lower(c);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters of b
    // as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Text after the bracket is ignored, so "[ Tools ] x" gives "Tools". When the result is false,
// name is left untouched.
bool IsSectionLine(std::string_view content, std::string_view& name)
{
    const std::string_view t = TrimBlanks(content);
    if (t.empty() || t.front() != '[')
        return false;
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos)
        return false;
    name = TrimBlanks(t.substr(1, close - 1));
    return true;
}

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so the two bytes C3 A9
// count as one character.
std::size_t CharacterCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Sets chars to 0 when the value fits, otherwise to its full length in characters before the cut.
// Blanks inside quotes survive because trimming comes first.
std::string ReadValue(std::string_view raw, std::size_t limit, std::size_t& chars)
{
    std::string_view v = TrimBlanks(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    // Declared outside the branch because v points into it until the return.
    std::string decoded;
    if (!IsValidUtf8(v)) {
        decoded = Windows1252ToUtf8(v);
        v = decoded;
    }
    const std::size_t kept = Utf8PrefixBytes(v, limit);
    chars = kept == v.size() ? 0 : CharacterCount(v);
    return std::string(v.substr(0, kept));
}

std::string ReadValue(std::string_view raw)
{
    std::size_t chars = 0;
    return ReadValue(raw, MaxValueChars, chars);
}

TFileText DecodeFileText(std::string_view bytes)
{
    TFileText file;
    file.Order = Utf16ByteOrderMarkOf(bytes);
    if (file.Order != Utf16Order::None) {
        file.Decoded = Utf16ToUtf8(bytes.substr(2), file.Order);
        file.Text = file.Decoded;
    } else {
        file.Text = bytes;
    }
    return file;
}

std::string_view WithoutBom(std::string_view text)
{
    if (text.substr(0, Bom.size()) == Bom)
        text.remove_prefix(Bom.size());
    return text;
}

// Prefers the first line end outside the section apartFrom, then the first one inside it, then
// CRLF for a text without line breaks.
std::string_view LineEndOf(std::string_view text, std::string_view apartFrom)
{
    std::string_view first;
    bool apart = false;
    for (std::string_view rest = WithoutBom(text); !rest.empty();) {
        const TextLine line = TakeLine(rest, LineBreaks::File);
        const std::string_view end = line.WithBreak.substr(line.Content.size());
        std::string_view name;
        if (IsSectionLine(line.Content, name))
            apart = !apartFrom.empty() && EqualsNoCase(name, apartFrom);
        if (end.empty())
            continue;
        if (!apart)
            return end;
        if (first.empty())
            first = end;
    }
    return first.empty() ? Crlf : first;
}

// Drops each section of that name, with its comments and blank lines, then ends with a fresh
// header so that the caller can append keys directly. The room argument only sizes the
// reservation.
std::string WithoutSection(std::string_view text, std::string_view section, std::size_t room, std::string_view lineEnd)
{
    std::string out;
    out.reserve(text.size() + room);
    std::string_view rest = text;
    // The mark is set aside so that a header on the very first line is still seen to start with a
    // bracket.
    if (rest.substr(0, Bom.size()) == Bom) {
        out += Bom;
        rest.remove_prefix(Bom.size());
    }
    bool dropping = false;
    while (!rest.empty()) {
        const TextLine line = TakeLine(rest, LineBreaks::File);
        std::string_view name;
        if (IsSectionLine(line.Content, name))
            dropping = EqualsNoCase(name, section);
        if (!dropping)
            out += line.WithBreak;
    }
    // The section line must start a line of its own.
    if (!WithoutBom(out).empty() && out.back() != '\n' && out.back() != '\r')
        out += lineEnd;
    out += '[';
    out += section;
    out += ']';
    out += lineEnd;
    return out;
}

// Puts back the two-byte mark that DecodeFileText cut off.
std::string InFileEncoding(const std::string& text, Utf16Order order)
{
    if (order != Utf16Order::None)
        return (order == Utf16Order::LittleEndian ? "\xFF\xFE" : "\xFE\xFF") + Utf8ToUtf16(text, order);
    return text;
}

}  // namespace ini

using namespace ini;

std::string ReadSettingsFile(const std::string& path)
{
    // Scripts name the null device to start from the fallbacks, as they would with any other tool.
    if (NamesTheNullDevice(path))
        return {};
    return ReadRegularFileText(path, MaxReadBytes);
}

// A repeated key keeps its first place and spelling but takes the last value: A=1, b=2, a=3 gives
// A=3, b=2.
TSectionKeys ReadSectionText(std::string_view fileText, std::string_view section)
{
    TSectionKeys keys;
    // Where each key stands, by its folded name: a section of many keys is read in one pass.
    std::unordered_map<std::string, std::size_t> where;
    ForEachSectionLine(fileText, section, [&](std::string_view line) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return;
        const std::string_view key = TrimBlanks(line.substr(0, eq));
        std::string value = ReadValue(line.substr(eq + 1));
        // The stored number is the index the key gets if it is new.
        const auto [it, added] = where.try_emplace(FoldCase(key), keys.size());
        if (added)
            keys.emplace_back(std::string(key), std::move(value));
        else
            keys[it->second].second = std::move(value);
    });
    return keys;
}

std::string RewriteSectionText(std::string_view oldText, std::string_view section, const TSectionKeys& keys,
                               std::string_view endsApartFrom)
{
    const TFileText file = DecodeFileText(oldText);
    // The line end may point into the decoded text, so file must live until the last key is
    // written.
    const std::string_view lineEnd = LineEndOf(file.Text, endsApartFrom);
    std::string out = WithoutSection(file.Text, section, 256, lineEnd);
    SectionWriter w(out, lineEnd);
    for (const auto& [name, value] : keys)
        w.Key(name, value);
    return InFileEncoding(out, file.Order);
}

TSectionKeys LoadSection(const std::string& path, std::string_view section)
{
    try {
        return ReadSectionText(ReadSettingsFile(path), section);
    } catch (const EFileError&) {
        return {};
    }
}

void SaveSection(const std::string& path, std::string_view section, const TSectionKeys& keys,
                 std::string_view endsApartFrom)
{
    RewriteFile(path, [&](std::string_view old) { return RewriteSectionText(old, section, keys, endsApartFrom); });
}

// Adds the reason unless the message already ends with it. The size test comes first to keep the
// subtraction from wrapping below zero.
std::string EIniFileException::WithReason() const
{
    std::string message = what();
    const std::string tail = ". " + Reason;
    if (Reason.empty() ||
        (message.size() >= tail.size() && message.compare(message.size() - tail.size(), tail.size(), tail) == 0))
        return message;
    return message + tail;
}

std::string SaveFailureText(const EIniFileException& e)
{
    return ErrorBoxText(e.WithReason());
}

}  // namespace cylgen
