#include "Settings.h"

#include "Chars.h"
#include "FileIO.h"
#include "LineBreaks.h"
#include "NumberText.h"
#include "TextLines.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <optional>
#include <unordered_map>

#include <sys/stat.h>
#include <unistd.h>

namespace cylgen {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view Crlf = "\r\n";

constexpr const auto& KeyNames = SettingsKeyNames;

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string FoldCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = Lower(c);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// A section line holds a name between square brackets (blanks and tabs around it allowed).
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

// Characters as Utf8PrefixBytes counts them: every byte that is not a continuation byte starts one.
std::size_t CharacterCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A value as the reading rules give it: blanks and tabs trimmed, one pair of matching quotes removed, cut to
// `limit` characters; `chars` gets the number of characters before the cut. A value that is not UTF-8 comes
// from a program that writes the Windows 8-bit code page; it is read as such, value by value, since one file
// can hold our UTF-8 section beside its 8-bit one.
std::string ReadValue(std::string_view raw, std::size_t limit, std::size_t& chars)
{
    std::string_view v = TrimBlanks(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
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

bool IsLineKey(std::string_view folded) { return folded.starts_with("headerline") || folded.starts_with("footerline"); }

// A value as read, and the number of characters it had when the reading cut it (0 when it is whole).
struct TKeyValue {
    std::string Value;
    std::size_t CutFrom = 0;
};

// The keys of the section as read: folded names to values, a later key replacing an earlier one. Only keys
// the settings read are kept, so that the cost of a section follows what it holds of ours, whatever else.
using SectionKeys = std::unordered_map<std::string, TKeyValue>;

void AddKeyLine(SectionKeys& keys, std::string_view line)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::string_view name = TrimBlanks(line.substr(0, eq));
    if (!IsSettingsKey(name))
        return;
    std::string folded = FoldCase(name);
    // A header or footer line is read as far as its box holds it, so that what the window saved comes back whole.
    const std::size_t limit = IsLineKey(folded) ? MaxBoxLineChars : MaxValueChars;
    TKeyValue value;
    value.Value = ReadValue(line.substr(eq + 1), limit, value.CutFrom);
    keys.insert_or_assign(std::move(folded), std::move(value));
}

// The text of a settings file as UTF-8 lines: a file with the UTF-16 byte-order mark decoded whole, any other
// file as its bytes are (its values decided one by one), without a UTF-8 byte-order mark.
struct TFileText {
    std::string Decoded;
    std::string_view Text;
    Utf16Order Order = Utf16Order::None;
};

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

// Reads each key at most once, so a text value can be moved out instead of copied. A value the reading cut,
// and a count above the cap, leave a note.
class KeyReader {
public:
    KeyReader(SectionKeys& keys, std::vector<std::string>& notes) : keys_(keys), notes_(notes) {}

    std::string* Find(std::string_view name) const
    {
        const auto it = keys_.find(FoldCase(name));
        if (it == keys_.end())
            return nullptr;
        if (it->second.CutFrom != 0)
            notes_.push_back(std::string(name) + " holds " + std::to_string(it->second.CutFrom) +
                             " characters; only its first " +
                             std::to_string(CharacterCount(it->second.Value)) + " are read");
        return &it->second.Value;
    }
    std::string Text(std::string_view name, std::string_view fallback) const
    {
        std::string* v = Find(name);
        return v ? std::move(*v) : std::string(fallback);
    }
    std::int32_t Integer(std::string_view name, std::int32_t fallback) const
    {
        const std::string* v = Find(name);
        return v ? StrToIntDef(*v, fallback) : fallback;
    }
    bool Boolean(std::string_view name) const { return Integer(name, 0) != 0; }
    int ItemIndex(std::string_view name) const { return std::clamp(Integer(name, 0), -1, 1); }
    std::vector<std::string> Lines(std::string_view countName, std::string_view lineName) const
    {
        std::vector<std::string> lines;
        const std::int32_t count = Integer(countName, 0);
        if (count > MaxSettingsLines)
            notes_.push_back(std::string(countName) + " " + std::to_string(count) + " is above " +
                             std::to_string(MaxSettingsLines) + "; only " + std::to_string(MaxSettingsLines) +
                             " lines are read");
        const std::int32_t n = std::min(count, MaxSettingsLines);
        if (n > 0)
            lines.reserve(static_cast<std::size_t>(n));
        std::string key(lineName);
        for (std::int32_t i = 0; i < n; ++i) {
            key.resize(lineName.size());
            AppendInt(key, i);
            lines.push_back(Text(key, " "));
        }
        return lines;
    }

private:
    SectionKeys& keys_;
    std::vector<std::string>& notes_;
};

TGCodeInputs InputsFromKeys(SectionKeys& keys, std::vector<std::string>& notes)
{
    const KeyReader r(keys, notes);
    const TGCodeInputs fallback;
    TGCodeInputs in;
    in.NumberLines = r.Boolean("NumberLines");
    in.LineNumberIncrement = r.Text("LineNumberIncrement", fallback.LineNumberIncrement);
    in.Units = r.ItemIndex("Units");
    in.MeasurementMode = r.ItemIndex("MeasurementMode");
    in.FeedRateMode = r.ItemIndex("FeedRateMode");
    in.Waypoint = r.Boolean("Waypoint");
    in.WaypointX = r.Text("WaypointX", fallback.WaypointX);
    in.WaypointZ = r.Text("WaypointZ", fallback.WaypointZ);
    in.StartpointX = r.Text("StartpointX", fallback.StartpointX);
    in.StartpointZ = r.Text("StartpointZ", fallback.StartpointZ);
    in.EndpointX = r.Text("EndpointX", fallback.EndpointX);
    in.EndpointZ = r.Text("EndpointZ", fallback.EndpointZ);
    in.ClearanceX = r.Text("ClearanceX", fallback.ClearanceX);
    in.ClearanceZ = r.Text("ClearanceZ", fallback.ClearanceZ);
    in.Feedrate = r.Text("Feedrate", fallback.Feedrate);
    in.RoughingDOC = r.Text("RoughingDOC", fallback.RoughingDOC);
    in.FinishDOC = r.Text("FinishDOC", fallback.FinishDOC);
    in.Header = r.Lines("NumberofHeaderLines", "HeaderLine");
    in.Footer = r.Lines("NumberofFooterLines", "FooterLine");
    return in;
}

// An edit box shows a text up to its first CR or LF.
std::string FirstLine(std::string_view text)
{
    return ToValidUtf8(TakeLine(text, LineBreaks::File).Content);
}

// Header or footer lines as a multi-line box holds them once they are put in it: valid UTF-8, split at
// every line break inside them, each cut to MaxBoxLineChars characters.
std::vector<std::string> LinesAsABoxHoldsThem(const std::vector<std::string>& lines)
{
    // Lines as the settings file gives them need no change.
    const bool plain = std::all_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.size() <= MaxBoxLineChars && !HasLineBreak(line) && IsValidUtf8(line);
    });
    if (plain)
        return lines;
    std::vector<std::string> valid;
    valid.reserve(lines.size());
    for (const auto& line : lines)
        valid.push_back(ToValidUtf8(line));
    return SplitBoxLines(JoinBoxLines(valid));
}

class SectionWriter {
public:
    explicit SectionWriter(std::string& out) : out_(out) {}
    void Key(std::string_view name, std::string_view value)
    {
        out_ += name;
        out_ += '=';
        out_ += value;
        out_ += Crlf;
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
};

} // namespace

std::string SettingsPathFor(const std::string& executablePath)
{
    const std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
    return (folder / "Data.ini").string();
}

std::string SettingsFileFor(const std::string& executablePath, const EnvLookup& env)
{
    std::string beside = SettingsPathFor(executablePath);
    std::filesystem::path folder = std::filesystem::path(beside).parent_path();
    if (folder.empty())
        folder = ".";
    if (::access(folder.c_str(), W_OK | X_OK) == 0)
        return beside;
    const auto absolute = [&](const char* name) {
        const char* value = env ? env(name) : nullptr;
        return value && value[0] == '/' ? std::optional<std::filesystem::path>(value) : std::nullopt;
    };
    std::optional<std::filesystem::path> config = absolute("XDG_CONFIG_HOME");
    if (!config) {
        const std::optional<std::filesystem::path> home = absolute("HOME");
        if (!home)
            return beside;  // nowhere else to go; a save will say that it cannot write
        config = *home / ".config";
    }
    return (*config / "cylgen" / "Data.ini").string();
}

namespace {

std::string SystemReason(int err)
{
    return std::generic_category().message(err);
}

// Why no file can be made in `folder` once the folders missing on the way to it are made: 0 when one can, else
// the error of the folder in the way (the nearest existing one that may not be written, or one that is no
// folder). Makes nothing.
int FolderProblem(std::filesystem::path folder)
{
    for (;; folder = folder.parent_path()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
        }
        if (errno != ENOENT)
            return errno;
        if (!folder.has_relative_path())
            return ENOENT;
    }
}

// Makes `folder` and those missing on the way to it, for the user alone, as configuration folders are.
// Returns 0, or the error of the first that cannot be made.
int MakeFolders(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path f = folder; f.has_relative_path(); f = f.parent_path()) {
        struct stat st {};
        if (::stat(f.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            break;
        }
        if (errno != ENOENT)
            return errno;
        missing.push_back(f);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    return 0;
}

} // namespace

std::string SettingsFileForStart(const std::string& executablePath, const EnvLookup& env, std::string* problem)
{
    std::string path = SettingsFileFor(executablePath, env);
    std::string beside = SettingsPathFor(executablePath);
    struct stat st {};
    if (path == beside || ::lstat(path.c_str(), &st) == 0)
        return path;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    int reason = FolderProblem(folder);
    std::optional<std::string> start;
    try {
        start = ReadSettingsFile(beside);
    } catch (const EFileError&) {
        // No file beside the executable, or none that can be read: the start is from the fallbacks.
    }
    if (reason == 0 && start) {
        reason = MakeFolders(folder);
        if (reason == 0) {
            try {
                ReplaceFileAtomically(path, *start);
                return path;
            } catch (const EFileError& e) {
                reason = e.Errno != 0 ? e.Errno : EIO;
            }
        }
    }
    if (reason == 0)
        return path;  // nothing to start from; the first save makes the folder
    // The user's folder cannot hold the settings: the file beside the executable is all there is.
    if (problem)
        *problem = "cannot keep the settings in " + FullPathForMessage(folder.string()) + ": " + SystemReason(reason) +
                   (start ? "; reading " + FullPathForMessage(beside) : "; every input takes its fallback");
    return start ? beside : path;
}

void MakeSettingsFolder(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        return;
    if (const int err = MakeFolders(folder); err != 0)
        throw EIniFileException("Unable to write to " + FullPathForMessage(path), SystemReason(err));
}

std::string SaveFailureText(const EIniFileException& e)
{
    return ErrorBoxText(e.WithReason());
}

std::string RunningExecutablePath()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

namespace {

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

} // namespace

TSettingsRead ReadSettings(std::string_view fileText, const std::vector<std::string>& extraLines)
{
    SectionKeys keys;
    TSettingsRead read;
    read.HasSection =
        ForEachSectionLine(fileText, SettingsSection, [&](std::string_view line) { AddKeyLine(keys, line); });
    for (const auto& extra : extraLines)
        AddKeyLine(keys, ToValidUtf8(extra));
    read.Inputs = InputsFromKeys(keys, read.Notes);
    return read;
}

TGCodeInputs ReadSettingsText(std::string_view fileText, const std::vector<std::string>& extraLines)
{
    return ReadSettings(fileText, extraLines).Inputs;
}

std::string ReadSettingsFile(const std::string& path)
{
    // Scripts name the null device to start from the fallbacks, as they would with any other tool.
    if (NamesTheNullDevice(path))
        return {};
    return ReadRegularFileText(path, MaxReadBytes);
}

TGCodeInputs LoadSettings(const std::string& path, std::vector<std::string>& notes)
{
    std::string text;
    try {
        text = ReadSettingsFile(path);
    } catch (const EFileError&) {
        // A missing or unreadable file, a folder, a pipe, a device or a file over the read limit: every input
        // takes its fallback. Anything else (out of memory) goes to the error path like every other failure.
        return TGCodeInputs{};
    }
    TSettingsRead read = ReadSettings(text);
    notes.insert(notes.end(), read.Notes.begin(), read.Notes.end());
    return std::move(read.Inputs);
}

TGCodeInputs LoadSettings(const std::string& path)
{
    std::vector<std::string> notes;
    return LoadSettings(path, notes);
}

TGCodeInputs InputsAsBoxesHoldThem(const TGCodeInputs& inputs)
{
    TGCodeInputs in;
    in.NumberLines = inputs.NumberLines;
    in.LineNumberIncrement = FirstLine(inputs.LineNumberIncrement);
    in.Units = std::clamp(inputs.Units, -1, 1);
    in.MeasurementMode = std::clamp(inputs.MeasurementMode, -1, 1);
    in.FeedRateMode = std::clamp(inputs.FeedRateMode, -1, 1);
    in.Waypoint = inputs.Waypoint;
    in.WaypointX = FirstLine(inputs.WaypointX);
    in.WaypointZ = FirstLine(inputs.WaypointZ);
    in.StartpointX = FirstLine(inputs.StartpointX);
    in.StartpointZ = FirstLine(inputs.StartpointZ);
    in.EndpointX = FirstLine(inputs.EndpointX);
    in.EndpointZ = FirstLine(inputs.EndpointZ);
    in.ClearanceX = FirstLine(inputs.ClearanceX);
    in.ClearanceZ = FirstLine(inputs.ClearanceZ);
    in.Feedrate = FirstLine(inputs.Feedrate);
    in.RoughingDOC = FirstLine(inputs.RoughingDOC);
    in.FinishDOC = FirstLine(inputs.FinishDOC);
    in.Header = LinesAsABoxHoldsThem(inputs.Header);
    in.Footer = LinesAsABoxHoldsThem(inputs.Footer);
    return in;
}

namespace {

// The decoded text without any section of that name (each goes whole), followed by the line that starts a new
// one of that name. Everything else is copied byte for byte.
std::string WithoutSection(std::string_view text, std::string_view section, std::size_t room)
{
    std::string out;
    out.reserve(text.size() + room);
    std::string_view rest = text;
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
        out += Crlf;
    out += '[';
    out += section;
    out += ']';
    out += Crlf;
    return out;
}

// The rewritten text in the file's own encoding: UTF-16 with its byte-order mark where the file was so.
std::string InFileEncoding(const std::string& text, Utf16Order order)
{
    if (order != Utf16Order::None)
        return (order == Utf16Order::LittleEndian ? "\xFF\xFE" : "\xFE\xFF") + Utf8ToUtf16(text, order);
    return text;
}

// The file's text after a save of inputs that need no change to be written (InputsAsBoxesHoldThem, or lines
// as they were loaded): every section of our name goes, whole; everything else is copied byte for byte, in
// the file's own encoding.
std::string RewriteText(std::string_view oldText, const TGCodeInputs& in)
{
    const TFileText file = DecodeFileText(oldText);
    std::string out = WithoutSection(file.Text, SettingsSection, 1024);
    SectionWriter w(out);
    w.Boolean("NumberLines", in.NumberLines);
    w.Key("LineNumberIncrement", in.LineNumberIncrement);
    w.Integer("Units", in.Units);
    w.Integer("MeasurementMode", in.MeasurementMode);
    w.Integer("FeedRateMode", in.FeedRateMode);
    w.Boolean("Waypoint", in.Waypoint);
    w.Key("WaypointX", in.WaypointX);
    w.Key("WaypointZ", in.WaypointZ);
    w.Key("StartpointX", in.StartpointX);
    w.Key("StartpointZ", in.StartpointZ);
    w.Key("EndpointX", in.EndpointX);
    w.Key("EndpointZ", in.EndpointZ);
    w.Key("ClearanceX", in.ClearanceX);
    w.Key("ClearanceZ", in.ClearanceZ);
    w.Key("Feedrate", in.Feedrate);
    w.Key("RoughingDOC", in.RoughingDOC);
    w.Key("FinishDOC", in.FinishDOC);
    w.Lines("NumberofHeaderLines", "HeaderLine", in.Header);
    w.Lines("NumberofFooterLines", "FooterLine", in.Footer);
    return InFileEncoding(out, file.Order);
}

// Lines as loaded can be written as they are: no line break of the file, well-formed UTF-8.
bool WritableAsTheyAre(const std::vector<std::string>& lines)
{
    return std::all_of(lines.begin(), lines.end(), [](const std::string& line) {
        return !HasLineBreak(line, LineBreaks::File) && IsValidUtf8(line) && line.size() <= MaxBoxLineChars;
    });
}

// The boxes' lines, or the loaded lines where a box still shows just what they show.
TGCodeInputs KeepLoadedLines(TGCodeInputs boxes, const TGCodeInputs& loaded)
{
    const auto keep = [](std::vector<std::string>& now, const std::vector<std::string>& was) {
        if (WritableAsTheyAre(was) && now == LinesAsABoxHoldsThem(was))
            now = was;
    };
    keep(boxes.Header, loaded.Header);
    keep(boxes.Footer, loaded.Footer);
    return boxes;
}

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

void Save(const std::string& path, const TGCodeInputs& in)
{
    RewriteFile(path, [&](std::string_view old) { return RewriteText(old, in); });
}

} // namespace

std::string RewriteSettingsText(std::string_view oldText, const TGCodeInputs& inputs)
{
    return RewriteText(oldText, InputsAsBoxesHoldThem(inputs));
}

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
        const auto [it, added] = where.try_emplace(FoldCase(key), keys.size());
        if (added)
            keys.emplace_back(std::string(key), std::move(value));
        else
            keys[it->second].second = std::move(value);
    });
    return keys;
}

std::string RewriteSectionText(std::string_view oldText, std::string_view section, const TSectionKeys& keys)
{
    const TFileText file = DecodeFileText(oldText);
    std::string out = WithoutSection(file.Text, section, 256);
    SectionWriter w(out);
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

void SaveSection(const std::string& path, std::string_view section, const TSectionKeys& keys)
{
    RewriteFile(path, [&](std::string_view old) { return RewriteSectionText(old, section, keys); });
}

std::string EIniFileException::WithReason() const
{
    std::string message = what();
    const std::string tail = ". " + Reason;
    if (Reason.empty() ||
        (message.size() >= tail.size() && message.compare(message.size() - tail.size(), tail.size(), tail) == 0))
        return message;
    return message + tail;
}

void SaveSettings(const std::string& path, const TGCodeInputs& inputs)
{
    Save(path, InputsAsBoxesHoldThem(inputs));
}

void SaveSettings(const std::string& path, const TGCodeInputs& inputs, const TGCodeInputs& loaded)
{
    Save(path, KeepLoadedLines(InputsAsBoxesHoldThem(inputs), loaded));
}

bool IsSettingsKey(std::string_view name)
{
    const std::string_view t = TrimBlanks(name);
    for (std::string_view key : KeyNames)
        if (EqualsNoCase(t, key))
            return true;
    for (std::string_view prefix : {std::string_view("HeaderLine"), std::string_view("FooterLine")}) {
        if (t.size() <= prefix.size() || !EqualsNoCase(t.substr(0, prefix.size()), prefix))
            continue;
        const std::string_view digits = t.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), IsDigit))
            return false;
        if (digits.size() > 1 && digits.front() == '0')
            return false;  // never written with leading zeros, so never read
        std::int32_t index = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        return ec == std::errc() && end == digits.data() + digits.size() && index < MaxSettingsLines;
    }
    return false;
}

} // namespace cylgen
