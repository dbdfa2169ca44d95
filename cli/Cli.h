// cylgen-cli: the program of a set of inputs, written without the window.
#pragma once

#include "Errors.h"
#include "GCode.h"
#include "Locale.h"
#include "NumberText.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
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
    bool Help = false;
    bool Version = false;
};

// Reads the arguments (without the program name). Throws EUsageError for an unknown option, a missing or
// empty value, a --set without "=" or with a key the settings do not have, a separator that is not one
// printable character, or an option other than --set given twice. --help and --version end the reading.
TCliOptions ParseCommandLine(const std::vector<std::string>& args);

// Writes the picture of a generated program (its text, every line followed by CR LF) against the stock of
// the inputs to an SVG file, replacing the file in one step. Throws Exception with the message to print.
using SvgWriter = std::function<void(const std::string& path, std::string_view program, const TGCodeInputs& inputs,
                                     DecimalSeparator sep)>;

// What the CLI takes from its surroundings.
struct TCliContext {
    EnvLookup Env;
    std::string ExecutablePath;  // the settings default to the file SettingsFileFor names for it
    SvgWriter WriteSvg;          // empty: --svg cannot be used in this build
};

std::string CliUsage();

// Runs the whole command; returns the exit code (0 done, 1 generation or write failed, 2 bad command line).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const TCliContext& context);

} // namespace cylgen
