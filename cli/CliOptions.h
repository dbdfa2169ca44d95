// cylgen-cli's command line: the options it takes, how they are read and checked, and its help.
#pragma once

#include "base/Exception.h"
#include "generator/NumberText.h"
#include "toolpath/ControllerProfile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

// The name the CLI's messages start with.
inline constexpr std::string_view CliProgramName = "cylgen-cli";

// A command line that cannot be used; the CLI prints the message and the usage and exits with 2.
class EUsageError : public Exception {
    using Exception::Exception;
};

struct TCliOptions {
    std::optional<std::string> SettingsFile;
    std::vector<std::string> Sets;  // "KEY=VALUE", in the order given
    std::optional<DecimalSeparator> Separator;
    std::optional<std::string> OutputFile;
    std::optional<std::string> WriteSettingsFile;
    std::optional<std::string> SvgFile;
    bool Check = false;                              // --check: the program's findings on standard error
    std::optional<std::string> CheckFile;            // --check-file: check this program ("-": standard input) instead
    TController Controller = TController::LinuxCnc;  // --controller: the program is written and checked for it
    bool ControllerGiven = false;
    bool Help = false;
    bool Version = false;
};

// Reads the arguments (without the program name) as GNU tools do, through getopt_long: "--name VALUE" or
// "--name=VALUE", a long name abbreviated while it is unambiguous, -h and -V, and "--" ending the options.
// Throws EUsageError for an unknown or ambiguous option, a missing or empty value, a --set without "=" or with
// a key the settings do not have, a separator other than "." and ",", an option other than --set given twice,
// or an argument that is not an option. --help and --version end the reading.
TCliOptions ParseCommandLine(const std::vector<std::string>& args);

// The file name that stands for standard input (--settings) and standard output (--output).
inline constexpr std::string_view StandardStream = "-";

// Throws EUsageError when two of the files named by --settings, --output, --write-settings and --svg are one
// file (the same device and inode, or for a file not there yet the same resolved path), whatever the spelling.
// --settings and --write-settings may name one file: that updates the settings file. A stream (standard
// output by any name, a pipe, a device) is no file here: writing it twice destroys nothing.
void CheckDistinctFiles(const TCliOptions& options);

// Throws EUsageError when --output or --svg names the settings file that was read (`settingsFile`; empty:
// none was), compared as files: the default file, or a link to it, is the job's file as much as a named one.
void CheckNotTheSettingsFile(const TCliOptions& options, const std::string& settingsFile);

std::string CliUsage();

// The text of --help, naming the settings file a run without --settings reads.
std::string HelpText(const std::string& settingsFile);

}  // namespace cylgen
