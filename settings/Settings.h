// The settings file Data.ini: every input of the window, in the section "Quorvel".
#pragma once

#include "GCode.h"
#include "Errors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

// A save that could not write the file: "Unable to write to <full path>".
class EIniFileException : public Exception {
    using Exception::Exception;
};

// The settings file of an executable: its folder, a path separator and "Data.ini".
std::string SettingsPathFor(const std::string& executablePath);

// Reads every input by the file's reading rules, or its fallback. A file that cannot be read gives every
// input its fallback; only a failure that is not the file's (out of memory) leaves as an exception. Never
// writes.
TGCodeInputs LoadSettings(const std::string& path);

// Rewrites the section at the end of the file, everything else kept byte for byte; atomically.
// Throws EIniFileException when the file cannot be read or written; the old file is then left exactly as it
// was. Other failures (out of memory) leave as they are.
void SaveSettings(const std::string& path, const TGCodeInputs& inputs);

// --- Building blocks of the two operations, also used by cylgen-cli and the tests ---

// The section that holds the inputs.
inline constexpr std::string_view SettingsSection = "Quorvel";
// The nineteen keys of the section, in the order in which they are written; the header and footer lines
// follow as HeaderLine0, HeaderLine1, ... and FooterLine0, FooterLine1, ...
inline constexpr std::array<std::string_view, 19> SettingsKeyNames = {
    "NumberLines", "LineNumberIncrement", "Units", "MeasurementMode", "FeedRateMode", "Waypoint",
    "WaypointX", "WaypointZ", "StartpointX", "StartpointZ", "EndpointX", "EndpointZ",
    "ClearanceX", "ClearanceZ", "Feedrate", "RoughingDOC", "FinishDOC",
    "NumberofHeaderLines", "NumberofFooterLines",
};
// A value is read up to this many characters.
inline constexpr std::size_t MaxValueChars = 2047;
// A line count read from the file is capped here, so that a hand-edited count cannot exhaust memory.
inline constexpr std::int32_t MaxSettingsLines = 100000;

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
// one of the nineteen keys, or "HeaderLine"/"FooterLine" with an index below MaxSettingsLines.
bool IsSettingsKey(std::string_view name);

// The full path of the running executable, or empty when it cannot be found.
std::string RunningExecutablePath();

} // namespace cylgen
