// cylgen-cli: the program of a set of inputs, written without the window.
#pragma once

#include "base/TerminalText.h"
#include "cli/CliOptions.h"
#include "cli/Locale.h"
#include "generator/Errors.h"
#include "generator/GCode.h"
#include "generator/NumberText.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

// Writes the picture of a generated program (its text, every line followed by CR LF) against the stock of
// the inputs to an SVG file, replacing the file in one step. Throws Exception with the message to print.
using SvgWriter = std::function<void(const std::string& path, std::string_view program, const TGCodeInputs& inputs,
                                     DecimalSeparator sep, TController controller)>;

// What the CLI takes from its surroundings.
struct TCliContext {
    EnvLookup Env;
    std::string ExecutablePath;       // the settings default to the file SettingsFileFor names for it
    SvgWriter WriteSvg;               // empty: --svg cannot be used in this build
    std::istream* In = nullptr;       // standard input, for --settings - and --check-file -; none: "-" cannot be read
    bool OutIsTerminal = false;       // standard output is a terminal: control characters are shown escaped
    std::function<int()> OutErrno{};  // the errno of a failed write to standard output; empty or 0: not known
};

// Prints the findings of every check of a generated program (its moves against the stock of the inputs, the
// controller's rules, the plausibility of its feeds), one per line in line order, "cylgen-cli: line 12 (N120):
// ..." ("... warning: ..." for a warning). Returns 3 when one of them is unsafe, else 0.
int PrintChecks(std::string_view program, const TGCodeInputs& inputs, DecimalSeparator sep, std::ostream& err,
                TController controller = TController::LinuxCnc);

// Runs the whole command; returns the exit code (0 done, 1 generation or write failed, 2 bad command line,
// 3 a check found the program unsafe or refused).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const TCliContext& context);

}  // namespace cylgen
