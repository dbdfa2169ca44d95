// A job: one settings file of the form of Data.ini that holds what a part needs, so that a shop keeps one
// file per part: the inputs ([Quorvel]), the machine set-up ([MachineSetup]) and the controller
// ([Controller] Name=). Data.ini is itself one, the window's between runs; cylgen-cli reads either.
#pragma once

#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

// In the [Controller] section, how the roughing is written: "1" as the controller's own cycle (G71/G70), "0" as
// moves.
inline constexpr std::string_view RoughingCycleKey = "RoughingCycle";

struct TJob {
    TGCodeInputs Inputs;
    TMachineSetup Setup;
    // The controller's name as the file has it; none when the file names none. Whether the name is one of
    // the controllers is for the reader to decide: this part of the program knows no controller.
    std::optional<std::string> Controller;
    // The roughing as the controller's cycle; none when the file does not say (then it is written as moves).
    std::optional<bool> RoughingCycle;

    bool operator==(const TJob&) const = default;
};

struct TJobRead {
    TJob Job;
    bool HasInputs = false;          // the file has the inputs' section
    std::vector<std::string> Notes;  // what the reading of the inputs and the set-up cut or replaced
};

// Whether a RoughingCycle value asks for the cycle: any number but 0, as every yes-or-no key reads.
bool RoughingCycleOn(std::string_view value);

// How a settings file's text has the roughing written: the last RoughingCycle key of its [Controller] sections,
// then of `extraLines` ("RoughingCycle=1"); any number but 0 is the cycle, as every yes-or-no key reads;
// none without the key.
std::optional<bool> ReadRoughingCycle(std::string_view fileText, const std::vector<std::string>& extraLines = {});

// The job a file's text holds; `extraLines` ("Key=Value", the --set lines) are read as if they stood at the
// end of the inputs' section or the set-up's, whichever has the key.
TJobRead ReadJobText(std::string_view fileText, const std::vector<std::string>& extraLines = {});

// The job in a file. A file that cannot be read is no job: throws EFileError with the system's reason
// (ENotRegularFile, EFileTooLarge as ReadSettingsFile does). A file without any of the sections reads as
// the fallbacks.
TJobRead LoadJob(const std::string& path);

// The file's text with the three sections rewritten at its end, in this order: the inputs and the set-up as
// the window's controls hold them, and the controller when the job names one or says how the roughing is
// written (otherwise a [Controller] section stays as it is). Everything else is kept byte for byte, in the file's
// encoding.
std::string RewriteJobText(std::string_view oldText, const TJob& job);

// Writes the job into the file, in one step: a failed write leaves the old file exactly as it was. Fails as
// SaveSettings does (EIniFileException).
void SaveJob(const std::string& path, const TJob& job);

}  // namespace cylgen
