#include "Cli.h"

#include "FileIO.h"
#include "GCode.h"
#include "Settings.h"
#include "Utf8.h"

#include <cerrno>
#include <ostream>
#include <string_view>

#ifndef CYLGEN_VERSION
#define CYLGEN_VERSION "1.0.0"
#endif

namespace cylgen {

namespace {

constexpr std::string_view ProgramName = "cylgen-cli";

// Collects the program in its file form: every line followed by CR LF.
class TProgramText : public TGCodeSink {
public:
    std::string Text;
    void Clear() override { Text.clear(); }
    void Add(std::string_view line) override
    {
        Text += line;
        Text += "\r\n";
    }
    void CaretToTop() override {}
};

std::string HelpText(const std::string& settingsFile)
{
    return CliUsage() + R"(
Writes the G-code program for roughing and finishing a straight cylinder, exactly as the window shows
it, every line followed by CR LF.

  --settings FILE        read the inputs from FILE, a regular file; without it, from the settings file
                         named below, and every input takes its fallback when that file is missing
  --set KEY=VALUE        one input, read as if the line KEY=VALUE stood at the end of the settings
                         section; may be repeated, and a later one wins
  --decimal-separator C  the decimal separator for reading and writing numbers (default: the one of
                         the locale named by LC_ALL, LC_NUMERIC or LANG when it is one character, else ".");
                         with "," a "." is no decimal point, so scripts that must not depend on the
                         user's locale pass --decimal-separator .
  --output FILE          write the program to FILE, replaced in one step, instead of standard output
  --write-settings FILE  also save the final inputs as a settings file
  --svg FILE             also draw the program as a picture in FILE (SVG, replaced in one step): the
                         half-section of the stock with every move, the safety check's findings and the
                         figures, as the window's toolpath preview shows them; not written when the
                         program cannot be generated
  --help                 show this help
  --version              show the version

Keys: NumberLines, LineNumberIncrement, Units, MeasurementMode, FeedRateMode, Waypoint, WaypointX,
WaypointZ, StartpointX, StartpointZ, EndpointX, EndpointZ, ClearanceX, ClearanceZ, Feedrate,
RoughingDOC, FinishDOC, NumberofHeaderLines, HeaderLine0, HeaderLine1, ..., NumberofFooterLines,
FooterLine0, FooterLine1, ...  (letter case does not matter)

Exit status: 0 done; 1 the program could not be generated or a file could not be written;
2 the command line could not be used.

Settings file: )" + settingsFile + R"(
  (Data.ini beside this executable when its folder may be written, else in $XDG_CONFIG_HOME/cylgen,
  or ~/.config/cylgen when XDG_CONFIG_HOME is not set; a first start there begins from the file beside
  the executable)
)";
}

// A warning on standard error: the run goes on.
void Warn(std::ostream& err, std::string_view message)
{
    err << ProgramName << ": warning: " << message << "\n";
}

// The separator given on the command line: exactly one character that can stand in a line of text.
DecimalSeparator SeparatorOption(std::string_view text)
{
    const long c = SingleUtf8Character(text);
    if (c < 0)
        throw EUsageError("--decimal-separator needs exactly one character, not \"" + std::string(text) + "\"");
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
        throw EUsageError("--decimal-separator cannot be a control character or a line break");
    return static_cast<DecimalSeparator>(c);
}

void CheckSet(const std::string& set)
{
    const std::size_t eq = set.find('=');
    if (eq == std::string::npos)
        throw EUsageError("--set needs KEY=VALUE, not \"" + set + "\"");
    const std::string key = set.substr(0, eq);
    if (!IsSettingsKey(key))
        throw EUsageError("--set: \"" + key + "\" is not a settings key");
}

} // namespace

std::string CliUsage()
{
    return "Usage: cylgen-cli [--settings FILE] [--set KEY=VALUE]... [--decimal-separator C] [--output FILE] "
           "[--write-settings FILE] [--svg FILE]\n"
           "       cylgen-cli --help | --version\n";
}

TCliOptions ParseCommandLine(const std::vector<std::string>& args)
{
    TCliOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            options.Help = true;
            return options;
        }
        if (arg == "--version") {
            options.Version = true;
            return options;
        }
        // Options with a value: "--name VALUE" or "--name=VALUE".
        std::string name = arg;
        std::optional<std::string> value;
        if (arg.rfind("--", 0) == 0) {
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            }
        }
        const bool known = name == "--settings" || name == "--set" || name == "--decimal-separator" ||
                           name == "--output" || name == "--write-settings" || name == "--svg";
        if (!known) {
            if (arg == "--help" || arg == "--version" || name == "--help" || name == "--version")
                throw EUsageError(name + " takes no value");
            if (!arg.empty() && arg[0] == '-')
                throw EUsageError("unknown option \"" + arg + "\"");
            throw EUsageError("unexpected argument \"" + arg + "\"");
        }
        if (!value) {
            if (i + 1 >= args.size())
                throw EUsageError(name + " needs a value");
            value = args[++i];
        }
        const auto once = [&](std::optional<std::string>& slot) {
            if (slot)
                throw EUsageError(name + " is given more than once");
            if (value->empty())
                throw EUsageError(name + " needs a file name");
            slot = *value;
        };
        if (name == "--settings") {
            once(options.SettingsFile);
        } else if (name == "--output") {
            once(options.OutputFile);
        } else if (name == "--write-settings") {
            once(options.WriteSettingsFile);
        } else if (name == "--svg") {
            once(options.SvgFile);
        } else if (name == "--set") {
            CheckSet(*value);
            options.Sets.push_back(*value);
        } else {
            if (options.Separator)
                throw EUsageError(name + " is given more than once");
            options.Separator = SeparatorOption(*value);
        }
    }
    return options;
}

namespace {

// --help or --version: the text on standard output.
int ShowHelpOrVersion(const TCliOptions& options, const TCliContext& context, std::ostream& out, std::ostream& err)
{
    if (options.Help)
        out << HelpText(SettingsFileFor(context.ExecutablePath, context.Env));
    else
        out << ProgramName << " " << CYLGEN_VERSION << "\n";
    out.flush();
    if (!out) {
        err << "Unable to write to standard output.\n" << std::flush;
        return 1;
    }
    return 0;
}

// Reading: the inputs of the settings file, then the --set lines after it, as the window's boxes would hold
// them. Empty, after the message, when the settings file cannot be used; `status` is then the exit status:
// 2 for a file named on the command line, 1 for the default file.
std::optional<TGCodeInputs> ReadInputs(const TCliOptions& options, const TCliContext& context, std::ostream& err,
                                       int& status)
{
    std::string settingsText;
    std::string shownPath;
    if (options.SettingsFile) {
        shownPath = *options.SettingsFile;
        try {
            settingsText = ReadSettingsFile(shownPath);
        } catch (const EFileError& e) {
            // A file named on the command line must exist: a mistyped name must not silently give a program
            // made of fallbacks.
            err << ProgramName << ": cannot read the settings file \"" << shownPath << "\": " << e.what() << "\n"
                << CliUsage() << std::flush;
            status = 2;
            return std::nullopt;
        }
    } else {
        shownPath = SettingsFileForStart(context.ExecutablePath, context.Env);
        try {
            settingsText = ReadSettingsFile(shownPath);
        } catch (const EFileError& e) {
            // No settings file: every input takes its fallback, as in the window. A settings file that cannot
            // be used (a pipe, a device, a folder, one over the read limit) is not taken for a missing one.
            if (dynamic_cast<const ENotRegularFile*>(&e) || dynamic_cast<const EFileTooLarge*>(&e) ||
                e.Errno == EISDIR) {
                err << ProgramName << ": cannot read the settings file \"" << shownPath << "\": " << e.what()
                    << "\n" << std::flush;
                status = 1;
                return std::nullopt;
            }
            shownPath.clear();
        }
    }
    TSettingsRead read = ReadSettings(settingsText, options.Sets);
    if (!shownPath.empty() && !read.HasSection)
        Warn(err, shownPath + " has no [" + std::string(SettingsSection) + "] section; every input takes its fallback");
    return InputsAsBoxesHoldThem(read.Inputs);
}

// Writing: the program (to its file or standard output), its picture, the settings. A failure is reported
// and the rest still done; returns the exit status.
int WriteOutputs(const TCliOptions& options, const TCliContext& context, const TGCodeInputs& inputs,
                 DecimalSeparator sep, std::ostream& out, std::ostream& err)
{
    int status = 0;
    TProgramText program;
    std::optional<std::string> generationError;
    try {
        GenerateGCode(inputs, program, sep);
    } catch (const Exception& e) {
        generationError = ErrorBoxText(e.what());
    }

    if (options.OutputFile) {
        // A failed generation writes no file at all: a partial program must never reach the machine.
        if (!generationError) {
            try {
                ReplaceFileAtomically(*options.OutputFile, program.Text);
            } catch (const EFileError& e) {
                err << ErrorBoxText(CannotCreateFileMessage(*options.OutputFile, e.what())) << "\n";
                status = 1;
            }
        }
    } else {
        out.write(program.Text.data(), static_cast<std::streamsize>(program.Text.size()));
        out.flush();
        if (!out) {
            err << "Unable to write to standard output.\n";
            status = 1;
        }
    }
    if (generationError) {
        err << *generationError << "\n";
        status = 1;
    }

    // The picture of a failed generation would show a partial program as if it were the whole one.
    if (options.SvgFile && !generationError) {
        try {
            if (!context.WriteSvg)
                throw Exception("--svg cannot be used: this cylgen-cli was built without pictures");
            context.WriteSvg(*options.SvgFile, program.Text, inputs, sep);
        } catch (const Exception& e) {
            err << ErrorBoxText(e.what()) << "\n";
            status = 1;
        }
    }

    if (options.WriteSettingsFile) {
        try {
            SaveSettings(*options.WriteSettingsFile, inputs);
        } catch (const Exception& e) {
            err << ErrorBoxText(e.what()) << "\n";
            status = 1;
        }
    }
    err.flush();
    return status;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const TCliContext& context)
{
    TCliOptions options;
    try {
        options = ParseCommandLine(args);
    } catch (const EUsageError& e) {
        err << ProgramName << ": " << e.what() << "\n" << CliUsage() << std::flush;
        return 2;
    }
    if (options.Help || options.Version)
        return ShowHelpOrVersion(options, context, out, err);
    int status = 0;
    const std::optional<TGCodeInputs> inputs = ReadInputs(options, context, err, status);
    if (!inputs)
        return status;
    const DecimalSeparator sep = options.Separator ? *options.Separator : LocaleDecimalSeparator(context.Env);
    for (const std::string& note : InputReadingNotes(*inputs, sep))
        Warn(err, note);
    return WriteOutputs(options, context, *inputs, sep, out, err);
}

} // namespace cylgen
