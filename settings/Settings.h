// The settings file Data.ini: every input of the window, in the section "Quorvel".
#pragma once

#include "GCode.h"
#include "Errors.h"

#include <string>

namespace cylgen {

// A save that could not write the file: "Unable to write to <full path>".
class EIniFileException : public Exception {
    using Exception::Exception;
};

// The settings file of an executable: its folder, a path separator and "Data.ini".
std::string SettingsPathFor(const std::string& executablePath);

// Reads every input by the file's reading rules, or its fallback. Never fails, never writes.
TGCodeInputs LoadSettings(const std::string& path);

// Rewrites the section at the end of the file, everything else kept byte for byte; atomically.
// Throws EIniFileException when the file cannot be written; the old file is then left exactly as it was.
void SaveSettings(const std::string& path, const TGCodeInputs& inputs);

} // namespace cylgen
