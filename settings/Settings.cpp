#include "settings/Settings.h"

#include "settings/IniFile.h"

#include "base/Chars.h"
#include "base/FileIO.h"
#include "base/LineBreaks.h"
#include "base/Utf8.h"
#include "generator/NumberText.h"
#include "generator/TextLines.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace cylgen {

using namespace ini;

namespace {

// Whether a settings key names a header or footer line.
bool IsLineKey(std::string_view name)
{
    return std::any_of(InputRows.begin(), InputRows.end(), [name](const TInputRow& row) {
        return !row.LineKey.empty() && name.size() > row.LineKey.size() &&
               EqualsNoCase(name.substr(0, row.LineKey.size()), row.LineKey);
    });
}

// A value as read, and the number of characters it had when the reading cut it (0 when it is whole).
struct TKeyValue {
    std::string Value;
    std::size_t CutFrom = 0;
};

// The keys of the section as read: folded names to values, a later key replacing an earlier one. Only keys
// the settings read are kept, so that the cost of a section follows what it holds of ours, whatever else.
using SectionKeys = std::unordered_map<std::string, TKeyValue>;

void AddKeyLine(SectionKeys& keys, std::string_view line, bool (*isKey)(std::string_view) = IsSettingsKey)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::string_view name = TrimBlanks(line.substr(0, eq));
    if (!isKey(name))
        return;
    std::string folded = FoldCase(name);
    // A header or footer line is read as far as its box holds it, so that what the window saved comes back whole.
    const std::size_t limit = IsLineKey(folded) ? MaxBoxLineChars : MaxValueChars;
    TKeyValue value;
    value.Value = ReadValue(line.substr(eq + 1), limit, value.CutFrom);
    keys.insert_or_assign(std::move(folded), std::move(value));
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
                             " characters; only its first " + std::to_string(CharacterCount(it->second.Value)) +
                             " are read");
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
    TGCodeInputs in;  // a missing key leaves its input's fallback
    for (const TInputRow& row : InputRows) {
        if (row.Kind == TInputKind::Lines) {
            in.*row.Lines = r.Lines(row.Key, row.LineKey);
            continue;
        }
        std::string* value = r.Find(row.Key);
        if (!value)
            continue;
        switch (row.Kind) {
        case TInputKind::Check: in.*row.Check = StrToIntDef(*value, 0) != 0; break;
        case TInputKind::Choice: in.*row.Choice = std::clamp(StrToIntDef(*value, 0), -1, 1); break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: in.*row.Text = std::move(*value); break;
        case TInputKind::Lines: break;
        }
    }
    return in;
}

TMachineSetup SetupFromKeys(SectionKeys& keys, std::vector<std::string>& notes)
{
    const KeyReader r(keys, notes);
    TMachineSetup setup;  // a missing key leaves its field's fallback
    for (const TSetupRow& row : SetupRows) {
        std::string* value = r.Find(row.Name);
        if (!value)
            continue;
        switch (row.Kind) {
        case TInputKind::Check: setup.*row.Check = StrToIntDef(*value, 0) != 0; break;
        case TInputKind::Choice: {
            // A choice beyond the items is none of them: the fallback, never a neighbour.
            const std::int32_t index = StrToIntDef(*value, 0);
            if (index < 0 || index >= static_cast<std::int32_t>(row.Items.size()))
                notes.push_back(std::string(row.Name) + " " + *value + " is no choice (0 to " +
                                std::to_string(row.Items.size() - 1) + "); " + std::string(row.Fallback) + " is used");
            else
                setup.*row.Choice = index;
            break;
        }
        case TInputKind::WholeNumber:
        case TInputKind::Number: setup.*row.Text = std::move(*value); break;
        case TInputKind::Lines: break;
        }
    }
    return setup;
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

// The file's text after a save of inputs that need no change to be written (InputsAsBoxesHoldThem, or lines
// as they were loaded): every section of our name goes, whole; everything else is copied byte for byte, in
// the file's own encoding.
std::string RewriteText(std::string_view oldText, const TGCodeInputs& in)
{
    const TFileText file = DecodeFileText(oldText);
    std::string out = WithoutSection(file.Text, SettingsSection, 1024);
    SectionWriter w(out);
    for (const TInputRow& row : InputRows) {
        switch (row.Kind) {
        case TInputKind::Check: w.Boolean(row.Key, in.*row.Check); break;
        case TInputKind::Choice: w.Integer(row.Key, in.*row.Choice); break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: w.Key(row.Key, in.*row.Text); break;
        case TInputKind::Lines: w.Lines(row.Key, row.LineKey, in.*row.Lines); break;
        }
    }
    return InFileEncoding(out, file.Order);
}

// The set-up section rewritten at the end of the file, everything else kept byte for byte. A file without
// the section keeps having none while nothing is set.
std::string RewriteSetup(std::string_view oldText, const TMachineSetup& setup)
{
    const TFileText file = DecodeFileText(oldText);
    if (IsEmptySetup(setup) && !ForEachSectionLine(file.Text, SetupSection, [](std::string_view) {}))
        return std::string(oldText);
    std::string out = WithoutSection(file.Text, SetupSection, 512);
    SectionWriter w(out);
    for (const TSetupRow& row : SetupRows) {
        switch (row.Kind) {
        case TInputKind::Check: w.Boolean(row.Name, setup.*row.Check); break;
        case TInputKind::Choice: w.Integer(row.Name, setup.*row.Choice); break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: w.Key(row.Name, setup.*row.Text); break;
        case TInputKind::Lines: break;
        }
    }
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

void Save(const std::string& path, const TGCodeInputs& in)
{
    RewriteFile(path, [&](std::string_view old) { return RewriteText(old, in); });
}

}  // namespace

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
    for (const TInputRow& row : InputRows) {
        switch (row.Kind) {
        case TInputKind::Check: in.*row.Check = inputs.*row.Check; break;
        case TInputKind::Choice: in.*row.Choice = std::clamp(inputs.*row.Choice, -1, 1); break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: in.*row.Text = FirstLine(inputs.*row.Text); break;
        case TInputKind::Lines: in.*row.Lines = LinesAsABoxHoldsThem(inputs.*row.Lines); break;
        }
    }
    return in;
}

std::string RewriteSettingsText(std::string_view oldText, const TGCodeInputs& inputs)
{
    return RewriteText(oldText, InputsAsBoxesHoldThem(inputs));
}

void SaveSettings(const std::string& path, const TGCodeInputs& inputs)
{
    Save(path, InputsAsBoxesHoldThem(inputs));
}

void SaveSettings(const std::string& path, const TGCodeInputs& inputs, const TGCodeInputs& loaded)
{
    Save(path, KeepLoadedLines(InputsAsBoxesHoldThem(inputs), loaded));
}

void SaveSettings(const std::string& path, const TGCodeInputs& inputs, const TGCodeInputs& loaded,
                  const TMachineSetup& setup)
{
    const TGCodeInputs in = KeepLoadedLines(InputsAsBoxesHoldThem(inputs), loaded);
    const TMachineSetup held = SetupAsBoxesHoldThem(setup);
    RewriteFile(path, [&](std::string_view old) { return RewriteSetup(RewriteText(old, in), held); });
}

TSetupRead ReadSetup(std::string_view fileText, const std::vector<std::string>& extraLines)
{
    SectionKeys keys;
    TSetupRead read;
    read.HasSection =
        ForEachSectionLine(fileText, SetupSection, [&](std::string_view line) { AddKeyLine(keys, line, IsSetupKey); });
    for (const auto& extra : extraLines)
        AddKeyLine(keys, ToValidUtf8(extra), IsSetupKey);
    read.Setup = SetupFromKeys(keys, read.Notes);
    return read;
}

TMachineSetup SetupAsBoxesHoldThem(const TMachineSetup& setup)
{
    TMachineSetup out;
    for (const TSetupRow& row : SetupRows) {
        switch (row.Kind) {
        case TInputKind::Check: out.*row.Check = setup.*row.Check; break;
        case TInputKind::Choice: {
            const int index = setup.*row.Choice;
            out.*row.Choice = index >= 0 && index < static_cast<int>(row.Items.size()) ? index : 0;
            break;
        }
        case TInputKind::WholeNumber:
        case TInputKind::Number: out.*row.Text = FirstLine(setup.*row.Text); break;
        case TInputKind::Lines: break;
        }
    }
    return out;
}

std::string RewriteSetupText(std::string_view oldText, const TMachineSetup& setup)
{
    return RewriteSetup(oldText, SetupAsBoxesHoldThem(setup));
}

bool IsSetupKey(std::string_view name)
{
    const std::string_view t = TrimBlanks(name);
    return std::any_of(SetupRows.begin(), SetupRows.end(),
                       [t](const TSetupRow& row) { return EqualsNoCase(t, row.Name); });
}

bool IsSettingsKey(std::string_view name)
{
    const std::string_view t = TrimBlanks(name);
    for (const TInputRow& row : InputRows)
        if (EqualsNoCase(t, row.Key))
            return true;
    for (const TInputRow& row : InputRows) {
        const std::string_view prefix = row.LineKey;
        if (prefix.empty() || t.size() <= prefix.size() || !EqualsNoCase(t.substr(0, prefix.size()), prefix))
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

}  // namespace cylgen
