// The settings file Data.ini: where it lives (the location rule, for the window and cylgen-cli alike); the
// window's inputs in its section "Quorvel", loaded, saved and read by the file's reading rules, with the notes
// of what a reading cut; other sections of the program's own; and the failures of a save.
#pragma once

#include "generator/Errors.h"
#include "generator/GCode.h"
#include "settings/IniFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cylgen {

// Reads one environment variable (nullptr when unset), as getenv does.
using EnvLookup = std::function<const char*(const char* name)>;

// The file beside an executable: its folder, a path separator and "Data.ini".
std::string SettingsPathFor(const std::string& executablePath);

// Where the settings of an executable live, the one rule for the window and cylgen-cli: Data.ini beside the
// executable whenever that folder may be written; otherwise Data.ini in the folder "cylgen" of the user's
// configuration folder ($XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config). Creates nothing.
std::string SettingsFileFor(const std::string& executablePath, const EnvLookup& env);

// The file to read at a start: SettingsFileFor's. When that is in the configuration folder and not there yet,
// the file beside the executable, when there is one, is copied there (folders made for the user alone) as the
// starting point. When the configuration folder cannot hold the file (it cannot be made or written: a home
// that does not exist or may not be written), the file beside the executable is read instead, and `problem`,
// when given, gets why: "cannot keep the settings in <folder>: <reason>; ...". It stays empty otherwise.
std::string SettingsFileForStart(const std::string& executablePath, const EnvLookup& env,
                                 std::string* problem = nullptr);

// Makes the folder of a settings file, and those missing on the way to it, for the user alone (0700), so that
// the first save in the user's configuration folder finds its folder. Throws EIniFileException ("Unable to
// write to <full path>" with the system's reason) when one cannot be made.
void MakeSettingsFolder(const std::string& path);

// Reads every input by the file's reading rules, or its fallback. A file that cannot be read gives every
// input its fallback (a pipe, terminal or device, or a file over the read limit, too: nothing waits); only a
// failure that is not the file's (out of memory) leaves as an exception. Never writes.
TGCodeInputs LoadSettings(const std::string& path);
// The same, with a note appended for each value the reading cut and each line count above the cap
// (TSettingsRead::Notes).
TGCodeInputs LoadSettings(const std::string& path, std::vector<std::string>& notes);

// Rewrites the section at the end of the file, everything else kept byte for byte in the file's encoding
// (UTF-16 when it starts with its byte-order mark, else UTF-8); atomically, or in place when the folder does
// not let a new file be made but the file may be written. Throws EIniFileException when the file cannot be
// written ("Unable to write to <full path>", followed by ". <reason>" for a file that is no regular file or
// is over the read limit); the old file is then left exactly as it was. Other failures (out of memory) leave
// as they are.
void SaveSettings(const std::string& path, const TGCodeInputs& inputs);

// The save of a window that loaded `loaded`: a header or footer box that still shows what the loaded lines
// show keeps those lines byte for byte (a loaded line holding U+2028 shows as two lines), so that a session
// that changes nothing leaves the file as it was.
void SaveSettings(const std::string& path, const TGCodeInputs& inputs, const TGCodeInputs& loaded);
// The same with the machine set-up's section (RewriteSetupText), in the same one write.
void SaveSettings(const std::string& path, const TGCodeInputs& inputs, const TGCodeInputs& loaded,
                  const TMachineSetup& setup);

// --- Building blocks of the two operations, also used by cylgen-cli and the tests ---

// The section that holds the inputs.
inline constexpr std::string_view SettingsSection = "Quorvel";
// The keys of the section, one for each input (InputRows), in the order in which they are written; the
// header and footer lines follow their count as HeaderLine0, HeaderLine1, ... and FooterLine0, FooterLine1, ...
inline constexpr std::array<std::string_view, InputRows.size()> SettingsKeyNames = [] {
    std::array<std::string_view, InputRows.size()> keys{};
    for (std::size_t i = 0; i < InputRows.size(); ++i)
        keys[i] = InputRows[i].Key;
    return keys;
}();
// A line count read from the file is capped here, so that a hand-edited count cannot exhaust memory.
inline constexpr std::int32_t MaxSettingsLines = 100000;

// What a settings file's text gives: the inputs, whether it has the section at all, and one note for each
// value the reading cut and each line count above MaxSettingsLines, in reading order
// ("HeaderLine0 holds 5000 characters; only its first 4096 are read").
struct TSettingsRead {
    TGCodeInputs Inputs;
    bool HasSection = false;
    std::vector<std::string> Notes;
};
TSettingsRead ReadSettings(std::string_view fileText, const std::vector<std::string>& extraLines = {});

// The inputs that a file of this text holds, followed by `extraLines` ("Key=Value") read as if they stood
// at the end of the section: the same reading rules, and a later key wins over an earlier one.
TGCodeInputs ReadSettingsText(std::string_view fileText, const std::vector<std::string>& extraLines = {});

// The file's text after a save: `oldText` without any section of that name, and the new section appended.
std::string RewriteSettingsText(std::string_view oldText, const TGCodeInputs& inputs);

// The inputs as the window's boxes would hold them: an edit text up to its first CR or LF, the header and
// footer lines split at every line break inside a line (LineBreaks::Text: CR LF, LF, CR, U+2028, U+2029)
// and cut to 4096 characters, texts repaired to well-formed UTF-8. Saving stores exactly this.
TGCodeInputs InputsAsBoxesHoldThem(const TGCodeInputs& inputs);

// Whether the settings read a key of this name (letter case and surrounding blanks and tabs ignored):
// one of SettingsKeyNames, or "HeaderLine"/"FooterLine" with an index below MaxSettingsLines.
bool IsSettingsKey(std::string_view name);

// --- The machine set-up, in a section of its own ---

// The section that holds the machine set-up: one key a field of SetupRows, named as the field.
inline constexpr std::string_view SetupSection = "MachineSetup";

// What a settings file's text gives of the set-up, read by the same rules as the inputs: the fields (each
// missing key its fallback), whether the file has the section, and one note for each value the reading cut
// and each choice beyond its items (which takes the fallback).
struct TSetupRead {
    TMachineSetup Setup;
    bool HasSection = false;
    std::vector<std::string> Notes;
};
// `extraLines` ("Key=Value", the --set lines) are read as if they stood at the end of the section; lines of
// keys that are not the set-up's are passed over.
TSetupRead ReadSetup(std::string_view fileText, const std::vector<std::string>& extraLines = {});

// The file's text with the set-up section rewritten at its end (SetupAsBoxesHoldThem's set-up), everything
// else kept byte for byte in the file's encoding. A file without the section gets none while nothing is set.
std::string RewriteSetupText(std::string_view oldText, const TMachineSetup& setup);

// The set-up as the window's controls hold it: an edit text up to its first CR or LF, well-formed UTF-8; a
// choice beyond its items the fallback.
TMachineSetup SetupAsBoxesHoldThem(const TMachineSetup& setup);

// Whether the set-up reads a key of this name (letter case and surrounding blanks and tabs ignored).
bool IsSetupKey(std::string_view name);

// The full path of the running executable, or empty when it cannot be found.
std::string RunningExecutablePath();

}  // namespace cylgen
