// The INI mechanics beneath the settings file: the file read whole, its sections read and rewritten, the
// failures of a save; and, for the settings' own parts (cylgen::ini), the text decoded, sections found, values
// read by the reading rules and sections written.
#pragma once

#include "base/Chars.h"
#include "base/FileIO.h"
#include "base/LineBreaks.h"
#include "base/Utf8.h"
#include "generator/Errors.h"
#include "generator/NumberText.h"
#include "generator/TextLines.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cylgen {

// A save that could not write the file. what() is the error box's text, "Unable to write to <full path>"
// (followed by ". <reason>" for a file that is no regular file or is over the read limit); Reason is the
// operating system's description of the failure ("No space left on device", "Permission denied"), empty
// when there is none, and Errno its code (0 then).
class EIniFileException : public Exception {
public:
    explicit EIniFileException(const std::string& message, std::string reason = {}, int errnoValue = 0)
        : Exception(message), Reason(std::move(reason)), Errno(errnoValue)
    {
    }
    std::string Reason;
    int Errno;
    // The whole story for standard error or a log: what() followed by ". " and the reason, unless what()
    // already ends with it.
    std::string WithReason() const;
};

// The failure with its reason, for standard error, in the error box's form: "Unable to write to <full path>.
// Permission denied." (the box's text alone when there is no reason).
std::string SaveFailureText(const EIniFileException& e);

// The whole settings file: a regular file of at most MaxReadBytes bytes, or the null device, which reads as
// an empty file. Throws EFileError otherwise (ENotRegularFile, EFileTooLarge, or the system's reason).
std::string ReadSettingsFile(const std::string& path);

// A value is read up to this many characters; a header or footer line up to the characters its box holds
// (MaxBoxLineChars), so that every line the window saves reads back whole.
inline constexpr std::size_t MaxValueChars = 2047;

// Another section of the same file, for settings of the program's own beyond the inputs: its keys and values
// in file order (values read as the inputs' are; a later key replaces an earlier one of the same name, in
// any letter case). Loading never fails: a missing or unreadable file has no keys. Saving rewrites only that
// section, at the end of the file, in the line ends of the file (LineEndOf, apart from the section
// `endsApartFrom`: a file of LF ends gets no CR LF lines), everything else kept byte for byte, atomically, and
// fails as SaveSettings.
using TSectionKeys = std::vector<std::pair<std::string, std::string>>;
TSectionKeys ReadSectionText(std::string_view fileText, std::string_view section);
std::string RewriteSectionText(std::string_view oldText, std::string_view section, const TSectionKeys& keys,
                               std::string_view endsApartFrom = {});
TSectionKeys LoadSection(const std::string& path, std::string_view section);
void SaveSection(const std::string& path, std::string_view section, const TSectionKeys& keys,
                 std::string_view endsApartFrom = {});

}  // namespace cylgen

namespace cylgen::ini {

inline constexpr std::string_view Bom = "\xEF\xBB\xBF";
inline constexpr std::string_view Crlf = "\r\n";

// Keys and sections are named without regard to ASCII letter case: the name in lower case, and the test.
std::string FoldCase(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);

// A section line holds a name between square brackets (blanks and tabs around it allowed).
bool IsSectionLine(std::string_view content, std::string_view& name);

// Characters as Utf8PrefixBytes counts them: every byte that is not a continuation byte starts one.
std::size_t CharacterCount(std::string_view text);

// A value as the reading rules give it: blanks and tabs trimmed, one pair of matching quotes removed, cut to
// `limit` characters; `chars` gets the number of characters before the cut. A value that is not UTF-8 comes
// from a program that writes the Windows 8-bit code page; it is read as such, value by value, since one file
// can hold our UTF-8 section beside its 8-bit one.
std::string ReadValue(std::string_view raw, std::size_t limit, std::size_t& chars);
std::string ReadValue(std::string_view raw);  // up to MaxValueChars

// The text of a settings file as UTF-8 lines: a file with the UTF-16 byte-order mark decoded whole, any other
// file as its bytes are (its values decided one by one), without a UTF-8 byte-order mark.
struct TFileText {
    std::string Decoded;
    std::string_view Text;
    Utf16Order Order = Utf16Order::None;
};

TFileText DecodeFileText(std::string_view bytes);
std::string_view WithoutBom(std::string_view text);

// The line end of a file's text (CR LF, LF or CR): the one that ends its first line outside the sections named
// `apartFrom` (one whose line ends are not the file's own, but always those its writer gives it); else the one
// that ends its first line; CR LF for a text without any.
std::string_view LineEndOf(std::string_view text, std::string_view apartFrom = {});

// Appends "Key=Value" lines, each ended by `lineEnd`, to a section's text.
class SectionWriter {
public:
    explicit SectionWriter(std::string& out, std::string_view lineEnd = Crlf) : out_(out), lineEnd_(lineEnd) {}
    void Key(std::string_view name, std::string_view value)
    {
        out_ += name;
        out_ += '=';
        out_ += value;
        out_ += lineEnd_;
    }
    void Integer(std::string_view name, std::int32_t value)
    {
        std::string text;
        AppendInt(text, value);
        Key(name, text);
    }
    void Boolean(std::string_view name, bool value) { Key(name, value ? "1" : "0"); }
    void Lines(std::string_view countName, std::string_view lineName, const std::vector<std::string>& lines)
    {
        Integer(countName, static_cast<std::int32_t>(lines.size()));
        std::string key(lineName);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            key.resize(lineName.size());
            AppendInt(key, static_cast<std::int32_t>(i));
            Key(key, lines[i]);
        }
    }

private:
    std::string& out_;
    std::string_view lineEnd_;
};

// Calls keyLine with each line inside every section of that name (its name matched without regard to letter
// case), in file order, the file decoded and without its byte-order mark; returns whether there is one.
template <typename KeyLine>
bool ForEachSectionLine(std::string_view fileText, std::string_view section, KeyLine&& keyLine)
{
    const TFileText file = DecodeFileText(fileText);
    std::string_view rest = WithoutBom(file.Text);
    bool found = false;
    bool inSection = false;
    while (!rest.empty()) {
        const TextLine line = TakeLine(rest, LineBreaks::File);
        std::string_view name;
        if (IsSectionLine(line.Content, name)) {
            inSection = EqualsNoCase(name, section);
            found = found || inSection;
        } else if (inSection) {
            keyLine(line.Content);
        }
    }
    return found;
}

// The decoded text without any section of that name (each goes whole), followed by the line that starts a new
// one of that name, ended by `lineEnd` (as is the text's last line when it has no end). Everything else is
// copied byte for byte.
std::string WithoutSection(std::string_view text, std::string_view section, std::size_t room,
                           std::string_view lineEnd = Crlf);

// The rewritten text in the file's own encoding: UTF-16 with its byte-order mark where the file was so.
std::string InFileEncoding(const std::string& text, Utf16Order order);

// Replaces the file with the text that `rewrite` makes of its old text, atomically.
template <typename Rewrite>
void RewriteFile(const std::string& path, Rewrite&& rewrite)
{
    try {
        // Standard output by any of its names, a pipe or a device holds no settings file to rewrite, even
        // where the shell sent it into a regular file.
        if (NamesAStream(path))
            throw ENotRegularFile();
        std::string old;
        try {
            // Read in full: whatever is not ours must survive, so a file beyond the limit is refused, and only a
            // regular file is replaced.
            old = ReadSettingsFile(path);
        } catch (const EFileError& e) {
            if (e.Errno != ENOENT)
                throw;
        }
        ReplaceFileAtomically(path, rewrite(old), WhenFolderIsReadOnly::WriteInPlace);
    } catch (const ENotRegularFile& e) {
        throw EIniFileException("Unable to write to " + FullPathForMessage(path) + ". " + e.what(), e.what(), e.Errno);
    } catch (const EFileTooLarge& e) {
        throw EIniFileException("Unable to write to " + FullPathForMessage(path) + ". " + e.what(), e.what(), e.Errno);
    } catch (const EFileError& e) {
        // The file could not be read or written. Anything else (out of memory) is no fault of the file and
        // goes to the error path as it is.
        throw EIniFileException("Unable to write to " + FullPathForMessage(path), e.what(), e.Errno);
    }
}

}  // namespace cylgen::ini
