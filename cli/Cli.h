// cylgen-cli: the program of a set of inputs, written without the window.
#pragma once

#include "Errors.h"
#include "GCode.h"
#include "Locale.h"
#include "NumberText.h"
#include "TerminalText.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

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
    bool Check = false;                    // --check: the program's findings on standard error
    std::optional<std::string> CheckFile;  // --check-file: check this program ("-": standard input) instead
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

// Writes the picture of a generated program (its text, every line followed by CR LF) against the stock of
// the inputs to an SVG file, replacing the file in one step. Throws Exception with the message to print.
using SvgWriter = std::function<void(const std::string& path, std::string_view program, const TGCodeInputs& inputs,
                                     DecimalSeparator sep)>;

// What the CLI takes from its surroundings.
struct TCliContext {
    EnvLookup Env;
    std::string ExecutablePath;     // the settings default to the file SettingsFileFor names for it
    SvgWriter WriteSvg;             // empty: --svg cannot be used in this build
    std::istream* In = nullptr;     // standard input, for --settings - and --check-file -; none: "-" cannot be read
    bool OutIsTerminal = false;     // standard output is a terminal: control characters are shown escaped
    std::function<int()> OutErrno{};  // the errno of a failed write to standard output; empty or 0: not known
};

std::string CliUsage();

// Prints the findings of the safety check (against the stock of the inputs) and of the controller check of a
// program, one per line in line order, "cylgen-cli: line 12: ..." ("... warning: ..." for a warning).
// Returns 3 when the safety check flags a move, the controller would refuse the program or the plausibility
// check flags a feed, else 0.
int PrintChecks(std::string_view program, const TGCodeInputs& inputs, DecimalSeparator sep, std::ostream& err);

// Runs the whole command; returns the exit code (0 done, 1 generation or write failed, 2 bad command line,
// 3 a check found the program unsafe or refused).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const TCliContext& context);

} // namespace cylgen
