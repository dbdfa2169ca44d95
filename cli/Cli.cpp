#include "Cli.h"

#include "ControllerCheck.h"
#include "FileIO.h"
#include "GCode.h"
#include "ProgramJob.h"
#include "Settings.h"
#include "Toolpath.h"
#include "Utf8.h"
#include "Version.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>
#include <string_view>
#include <system_error>

#include <getopt.h>
#include <sys/stat.h>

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

// The keys that --set takes, wrapped to the width of the help text.
std::string KeysParagraph()
{
    std::vector<std::string> words{"Keys:"};
    for (std::string_view key : SettingsKeyNames)
        words.emplace_back(std::string(key) + ",");
    for (const char* more : {"HeaderLine0,", "HeaderLine1,", "...,", "FooterLine0,", "FooterLine1,", "...",
                             "(letter", "case", "does", "not", "matter)"})
        words.emplace_back(more);
    std::string text, line;
    for (const std::string& word : words) {
        if (!line.empty() && line.size() + 1 + word.size() > 100) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return text + line + "\n";
}

std::string HelpText(const std::string& settingsFile)
{
    return CliUsage() + R"(
Writes the G-code program for roughing and finishing a straight cylinder, exactly as the window shows
it, every line followed by CR LF.

      --settings FILE        read the inputs from FILE, a regular file ("-": standard input; /dev/null:
                             no settings, every input takes its fallback); without it, from the settings
                             file named below, and every input takes its fallback when that file is missing
      --set KEY=VALUE        one input, read as if the line KEY=VALUE stood at the end of the settings
                             section; may be repeated, and a later one wins
      --decimal-separator C  the decimal separator with which the inputs' numbers are read: "." or ","
                             (default: the one of the locale named by LC_ALL, LC_NUMERIC or LANG when it
                             is one character, else "."); with "," a "." is no decimal point, so scripts
                             that must not depend on the user's locale pass --decimal-separator . ; the
                             program's numbers are always written with "."
      --output FILE          write the program to FILE, replaced in one step, instead of standard output
                             ("-": standard output); a stream (/dev/stdout, /dev/fd/N, a pipe, a
                             terminal) is written where it stands, appended to after ">>", never replaced
      --write-settings FILE  also save the final inputs as a settings file, a regular file (it may be the
                             settings file read)
      --svg FILE             also draw the program as a picture in FILE (SVG, replaced in one step): the
                             half-section of the stock with every move, the safety check's findings and
                             the figures, as the window's toolpath preview shows them; not written when
                             the program cannot be generated
      --check                also check the program: the safety check's findings (moves through the
                             stock of the inputs) and what a controller will refuse or run in a way to
                             look at, one per line on standard error, "cylgen-cli: line 12: ..."
                             (warnings with "warning:")
      --check-file PROGRAM   check an existing program (e.g. one edited by hand; "-": standard input)
                             as --check does, and generate nothing; of at most 256 MiB. Its moves are
                             checked against the stock of the inputs when --settings or --set gives
                             them, else against the job the program states in its opening comments
                             as cylgen writes them ((Start Point ...), (End Point ...), ...), else
                             against no stock, with a warning; a flagged move's findings are preceded
                             by the stock's source
  -h, --help                 show this help
  -V, --version              show the version

Long options may be abbreviated while the abbreviation is unambiguous (--sett for --settings); "--"
ends the options. No two of --settings, --output, --write-settings and --svg may name the same file,
except --settings and --write-settings; nor may --output or --svg name the settings file read without
--settings.

When standard output is a terminal, control characters in the program's lines are shown in caret
notation (^[ for ESC, ^@ for NUL, ^? for DEL, M-^[ for U+009B) instead of being sent to the terminal,
and so are those that messages quote when standard error is one; files and pipes get every byte as
it is.

)" + KeysParagraph() + R"(
Exit status: 0 done; 1 the program could not be generated or a file or standard output could not be
written (a pipe closed by its reader, "| head", too: the other files are still written); 2 the
command line could not be used; 3 (--check, --check-file) the safety check flags a move, a
controller would refuse the program, or a feed per revolution is flagged as implausible (2 mm, 0.08
in or more; warnings alone leave 0).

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

// The separator given on the command line: "." or ",", the characters that can be no part of a number or
// of a G-code word.
DecimalSeparator SeparatorOption(std::string_view text)
{
    if (text != "." && text != ",")
        throw EUsageError("--decimal-separator must be \".\" or \",\", not \"" + std::string(text) + "\"");
    return static_cast<DecimalSeparator>(text[0]);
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

int SaveSettingsFile(const std::string& path, const TGCodeInputs& inputs, std::ostream& err)
{
    try {
        SaveSettings(path, inputs);
    } catch (const EIniFileException& e) {
        // The operating system's reason too: a full disk and a read-only file call for different remedies.
        err << ProgramName << ": " << ErrorBoxText(e.WithReason()) << "\n";
        return 1;
    } catch (const Exception& e) {
        err << ProgramName << ": " << ErrorBoxText(e.what()) << "\n";
        return 1;
    }
    return 0;
}

// getopt_long's codes of the options that have no short form.
enum : int { OptSettings = 0x100, OptSet, OptSeparator, OptOutput, OptWriteSettings, OptSvg, OptCheck, OptCheckFile };

constexpr option LongOptions[] = {
    {"settings", required_argument, nullptr, OptSettings},
    {"set", required_argument, nullptr, OptSet},
    {"decimal-separator", required_argument, nullptr, OptSeparator},
    {"output", required_argument, nullptr, OptOutput},
    {"write-settings", required_argument, nullptr, OptWriteSettings},
    {"svg", required_argument, nullptr, OptSvg},
    {"check", no_argument, nullptr, OptCheck},
    {"check-file", required_argument, nullptr, OptCheckFile},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

const option* LongOption(int code)
{
    for (const option& o : LongOptions)
        if (o.name != nullptr && o.val == code)
            return &o;
    return nullptr;
}

std::string OptionName(int code)
{
    const option* o = LongOption(code);
    return o ? std::string("--") + o->name : std::string("-") + static_cast<char>(code);
}

// The message for an argument that getopt_long did not take ('?').
std::string RefusedOption(std::string_view arg, int code)
{
    // A known option refused: one that takes no value was given one ("--help=yes").
    if (const option* o = LongOption(code); o != nullptr && o->has_arg == no_argument)
        return OptionName(code) + " takes no value";
    if (code != 0)
        return "unknown option \"-" + std::string(1, static_cast<char>(code)) + "\"";
    // A long option that is unknown or could stand for several.
    std::string_view name = arg.substr(std::min<std::size_t>(2, arg.size()));
    name = name.substr(0, name.find('='));
    std::string candidates;
    int matches = 0;
    for (const option& o : LongOptions)
        if (o.name != nullptr && std::string_view(o.name).substr(0, name.size()) == name)
            candidates += std::string(matches++ ? ", --" : "--") + o.name;
    if (matches > 1)
        return "option \"" + std::string(arg) + "\" is ambiguous: " + candidates;
    return "unknown option \"" + std::string(arg) + "\"";
}

} // namespace

std::string CliUsage()
{
    return "Usage: cylgen-cli [--settings FILE] [--set KEY=VALUE]... [--decimal-separator C] [--output FILE] "
           "[--write-settings FILE] [--svg FILE] [--check]\n"
           "       cylgen-cli [--settings FILE] [--set KEY=VALUE]... [--decimal-separator C] --check-file PROGRAM\n"
           "       cylgen-cli --help | --version\n";
}

TCliOptions ParseCommandLine(const std::vector<std::string>& args)
{
    // getopt_long permutes its argument vector and keeps its place in globals: it gets a copy, and a fresh
    // start (optind 0) on every call. opterr 0: the messages are ours.
    std::vector<std::string> copies{std::string(ProgramName)};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());
    optind = 0;
    opterr = 0;

    TCliOptions options;
    for (;;) {
        const int code = ::getopt_long(argc, argv.data(), ":hV", LongOptions, nullptr);
        if (code == -1)
            break;
        if (code == '?')
            throw EUsageError(RefusedOption(argv[optind - 1], optopt));
        if (code == ':')
            throw EUsageError(OptionName(optopt) + " needs a value");
        const std::string name = OptionName(code);
        if (code == 'h') {
            options.Help = true;
            return options;
        }
        if (code == 'V') {
            options.Version = true;
            return options;
        }
        if (code == OptCheck) {
            options.Check = true;
            continue;
        }
        const std::string value = optarg;
        const auto once = [&](std::optional<std::string>& slot) {
            if (slot)
                throw EUsageError(name + " is given more than once");
            if (value.empty())
                throw EUsageError(name + " needs a file name");
            slot = value;
        };
        switch (code) {
        case OptSettings: once(options.SettingsFile); break;
        case OptOutput: once(options.OutputFile); break;
        case OptWriteSettings: once(options.WriteSettingsFile); break;
        case OptSvg: once(options.SvgFile); break;
        case OptCheckFile: once(options.CheckFile); break;
        case OptSet:
            CheckSet(value);
            options.Sets.push_back(value);
            break;
        default:
            if (options.Separator)
                throw EUsageError(name + " is given more than once");
            options.Separator = SeparatorOption(value);
        }
    }
    if (optind < argc)
        throw EUsageError("unexpected argument \"" + std::string(argv[optind]) + "\"");
    if (options.CheckFile && (options.OutputFile || options.SvgFile))
        throw EUsageError("--check-file generates no program: it cannot be given with --output or --svg");
    return options;
}

namespace {

// The findings of a checked toolpath, in line order; returns the exit status. `stock`, when given, is said
// first whenever the safety check flags a move: which job the moves were judged by.
int PrintFindings(const TToolpath& path, std::string_view stock, std::ostream& err)
{
    const TControllerReport& controller = path.Controller;
    if (!stock.empty() && !path.Findings.empty())
        err << ProgramName << ": " << stock << "\n";
    struct Row {
        std::int32_t Line;
        std::string Text;
    };
    std::vector<Row> rows;
    for (const TFinding& f : path.Findings) {
        std::string text = "line " + std::to_string(static_cast<std::int64_t>(f.Line) + 1) + ": " + FindingWhat(f.Kind);
        if (f.Block != NoBlockNumber)
            text += " (N" + std::to_string(f.Block) + ")";
        rows.push_back({f.Line, std::move(text)});
    }
    for (const TControllerFinding& f : controller.Findings)
        rows.push_back({f.Line, DescribeControllerFinding(f)});
    bool implausible = false;
    for (const TPlausibilityFinding& f : path.Plausibility) {
        rows.push_back({f.Line, DescribePlausibilityFinding(f)});
        implausible = implausible || f.Kind == TPlausibilityKind::Flagged;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.Line < b.Line; });
    for (const Row& row : rows)
        err << ProgramName << ": " << row.Text << "\n";
    if (controller.Dropped > 0)
        err << ProgramName << ": ... and " << controller.Dropped << " more\n";
    return !path.Findings.empty() || controller.Refused() || implausible ? 3 : 0;
}

} // namespace

int PrintChecks(std::string_view program, const TGCodeInputs& inputs, DecimalSeparator sep, std::ostream& err)
{
    return PrintFindings(BuildToolpath(program, inputs, sep, TLineEnds::AsGiven), {}, err);
}

namespace {

// What makes two names one file: the device and inode of a file that is there, else the path it would be
// created at, symbolic links and "." and ".." resolved. Empty for a file that is there but is not a regular
// file (a device such as /dev/null, a pipe, a terminal): writing one twice destroys nothing.
std::string FileIdentity(const std::string& name)
{
    namespace fs = std::filesystem;
    if (NamesAStream(name))
        return {};
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return {};
        return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    std::error_code ec;
    fs::path p = fs::absolute(name, ec);
    // A dangling symbolic link: the file would be created where it points.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    const fs::path resolved = fs::weakly_canonical(p, ec);
    return "path " + (ec ? p.lexically_normal() : resolved).string();
}

} // namespace

void CheckDistinctFiles(const TCliOptions& options)
{
    struct Named {
        const char* option;
        const std::optional<std::string>& file;
        bool stream;  // "-" names a standard stream here, no file
    };
    const Named named[] = {
        {"--settings", options.SettingsFile, true},
        {"--output", options.OutputFile, true},
        {"--write-settings", options.WriteSettingsFile, false},
        {"--svg", options.SvgFile, false},
        {"--check-file", options.CheckFile, true},
    };
    if (options.SettingsFile && options.CheckFile && *options.SettingsFile == StandardStream &&
        *options.CheckFile == StandardStream)
        throw EUsageError("--settings and --check-file cannot both read standard input");
    std::string identity[std::size(named)];
    for (std::size_t i = 0; i < std::size(named); ++i)
        if (named[i].file && !(named[i].stream && *named[i].file == StandardStream))
            identity[i] = FileIdentity(*named[i].file);
    for (std::size_t i = 0; i < std::size(named); ++i) {
        for (std::size_t j = i + 1; j < std::size(named); ++j) {
            if (identity[i].empty() || identity[i] != identity[j])
                continue;
            // Reading the settings from a file and saving them back to it is an update of that file.
            if (std::string_view(named[i].option) == "--settings" && std::string_view(named[j].option) == "--write-settings")
                continue;
            throw EUsageError(std::string(named[i].option) + " \"" + *named[i].file + "\" and " + named[j].option +
                              " \"" + *named[j].file + "\" are the same file");
        }
    }
}

void CheckNotTheSettingsFile(const TCliOptions& options, const std::string& settingsFile)
{
    if (settingsFile.empty() || settingsFile == StandardStream)
        return;
    const std::string settings = FileIdentity(settingsFile);
    if (settings.empty())
        return;
    struct Written {
        const char* option;
        const std::optional<std::string>& file;
        bool stream;  // "-" names standard output here, no file
    };
    const Written written[] = {
        {"--output", options.OutputFile, true},
        {"--svg", options.SvgFile, false},
    };
    for (const auto& [option, file, stream] : written) {
        if (!file || (stream && *file == StandardStream) || FileIdentity(*file) != settings)
            continue;
        throw EUsageError("the settings file \"" + settingsFile + "\" and " + option + " \"" + *file +
                          "\" are the same file");
    }
}

namespace {

// A usage error: the message, and where to read how the command is used.
int UsageError(std::string_view message, std::ostream& err)
{
    err << ProgramName << ": " << message << "\n"
        << "Try '" << ProgramName << " --help' for more information.\n" << std::flush;
    return 2;
}

// A failure at run time, after the command line was taken: one line, with the program's name.
void Failure(std::ostream& err, std::string_view message)
{
    err << ProgramName << ": " << message << "\n";
}

// A write to standard output that failed, with the operating system's reason where it is known.
std::string StandardOutputFailure(const TCliContext& context)
{
    const int errnoValue = context.OutErrno ? context.OutErrno() : 0;
    return ErrorBoxText("Unable to write to standard output" +
                        (errnoValue != 0 ? ". " + std::generic_category().message(errnoValue) : std::string()));
}

// --help or --version: the text on standard output.
int ShowHelpOrVersion(const TCliOptions& options, const TCliContext& context, std::ostream& out, std::ostream& err)
{
    if (options.Help)
        out << HelpText(SettingsFileFor(context.ExecutablePath, context.Env));
    else
        out << ProgramName << " " << Version << "\n";
    out.flush();
    if (!out) {
        Failure(err, StandardOutputFailure(context));
        err.flush();
        return 1;
    }
    return 0;
}

// Standard input, up to the settings file's read limit (or `limit` bytes).
std::string ReadStandardInput(std::istream* in, std::size_t limit = MaxReadBytes)
{
    if (in == nullptr)
        throw EFileError(EBADF, "standard input cannot be read");
    std::string text;
    char buffer[65536];
    while (text.size() < limit) {
        in->read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, limit - text.size())));
        text.append(buffer, static_cast<std::size_t>(in->gcount()));
        if (!*in)
            break;
    }
    if (in->bad())
        throw EFileError(EIO, "standard input cannot be read");
    return text;
}

// Reading: the inputs of the settings file, then the --set lines after it, as the window's boxes would hold
// them. Empty, after the message, when the settings file cannot be used; `status` is then the exit status:
// 2 for a file named on the command line, 1 for the default file.
std::optional<TGCodeInputs> ReadInputs(const TCliOptions& options, const TCliContext& context, std::ostream& err,
                                       int& status, std::string& settingsRead)
{
    std::string settingsText;
    std::string shownPath;
    if (options.SettingsFile) {
        shownPath = *options.SettingsFile;
        try {
            settingsText = *options.SettingsFile == StandardStream ? ReadStandardInput(context.In)
                                                                    : ReadSettingsFile(shownPath);
        } catch (const EFileError& e) {
            // A file named on the command line must exist: a mistyped name must not silently give a program
            // made of fallbacks.
            status = UsageError("cannot read the settings file \"" + shownPath + "\": " + e.what(), err);
            return std::nullopt;
        }
    } else {
        std::string problem;
        shownPath = SettingsFileForStart(context.ExecutablePath, context.Env, &problem);
        if (!problem.empty())
            Warn(err, problem);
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
    settingsRead = shownPath;
    TSettingsRead read = ReadSettings(settingsText, options.Sets);
    // The null device is how a script asks for the fallbacks: nothing to warn about.
    if (!shownPath.empty() && !read.HasSection && !NamesTheNullDevice(shownPath))
        Warn(err, shownPath + " has no [" + std::string(SettingsSection) + "] section; every input takes its fallback");
    for (const std::string& note : read.Notes)
        Warn(err, note);
    return InputsAsBoxesHoldThem(read.Inputs);
}

// The program of --check-file, whole: one over the read limit is refused rather than judged by its start
// (a program cut short has no end). A regular file is refused by its size, before anything is read.
std::string ReadProgramFile(const std::string& name, std::istream* in)
{
    std::string text;
    if (name == StandardStream) {
        text = ReadStandardInput(in, MaxReadBytes + 1);
    } else {
        struct stat st {};
        if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<unsigned long long>(st.st_size) > MaxReadBytes)
            throw EFileTooLarge(MaxReadBytes);
        text = ReadFileText(name, MaxReadBytes + 1);
    }
    if (text.size() > MaxReadBytes)
        throw EFileTooLarge(MaxReadBytes);
    return text;
}

// --check-file: the checks of an existing program, nothing generated; returns the exit status. The moves
// are judged by the inputs when the command line names them (--settings, --set), else by the job the
// program states in its opening comments, else not against any stock.
int CheckProgramFile(const TCliOptions& options, const TCliContext& context, const TGCodeInputs& inputs,
                     DecimalSeparator sep, std::ostream& err)
{
    int status = 0;
    if (options.WriteSettingsFile)
        status = SaveSettingsFile(*options.WriteSettingsFile, inputs, err);
    std::string text;
    try {
        text = ReadProgramFile(*options.CheckFile, context.In);
    } catch (const EFileError& e) {
        return UsageError("cannot read the program \"" + *options.CheckFile + "\": " + e.what(), err);
    }
    TToolpath path = ReadToolpath(text, sep);
    std::string stock;
    if (options.SettingsFile || !options.Sets.empty()) {
        CheckToolpath(path, StockFromInputs(inputs, sep));
        if (!options.SettingsFile)
            stock = "stock from the --set lines and the settings in use";
        else if (*options.SettingsFile == StandardStream)
            stock = "stock from the settings on standard input";
        else
            stock = "stock from the settings file \"" + *options.SettingsFile + "\"";
        if (options.SettingsFile && !options.Sets.empty())
            stock += " and the --set lines";
    } else if (const std::optional<TProgramJob> job = ReadProgramJob(text)) {
        CheckToolpath(path, StockFromProgramJob(*job, path));
        stock = "stock from the program's opening comments";
    } else {
        Warn(err, "no job in the program: moves not checked against the stock");
    }
    path.Controller = CheckForController(text, TLineEnds::AsGiven);
    path.ControllerChecked = true;
    path.Plausibility = CheckPlausibility(path);
    const int found = PrintFindings(path, stock, err);
    err.flush();
    return status != 0 ? status : found;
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

    if (options.OutputFile && *options.OutputFile != StandardStream) {
        // A failed generation writes no file at all: a partial program must never reach the machine.
        if (!generationError) {
            const std::string& path = *options.OutputFile;
            // Standard output by another name (/dev/stdout, /dev/fd/1), a pipe or a terminal is a stream:
            // written where it stands, as standard output itself is (a terminal shown the lines), never replaced.
            const bool stream = NamesAStream(path);
            try {
                if (!stream || !WriteToStream(path, program.Text))
                    ReplaceFileAtomically(path, program.Text);
            } catch (const EFileError& e) {
                Failure(err, ErrorBoxText(stream ? "Unable to write to " + FullPathForMessage(path) + ". " + e.what()
                                                 : CannotCreateFileMessage(path, e.what())));
                status = 1;
            }
        }
    } else {
        // A terminal is shown the lines, not driven by them: an ESC in a header line must not clear the screen.
        const std::string shown = context.OutIsTerminal ? ShownOnTerminal(program.Text) : std::string();
        const std::string& text = context.OutIsTerminal ? shown : program.Text;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            // A reader that went away (`| head`) ends nothing else: the picture and the settings are still
            // written, and the exit status says that the program was not.
            Failure(err, StandardOutputFailure(context));
            status = 1;
        }
    }
    if (generationError) {
        Failure(err, *generationError);
        status = 1;
    }

    // The picture of a failed generation would show a partial program as if it were the whole one.
    if (options.SvgFile && !generationError) {
        try {
            if (!context.WriteSvg)
                throw Exception("--svg cannot be used: this cylgen-cli was built without pictures");
            context.WriteSvg(*options.SvgFile, program.Text, inputs, sep);
        } catch (const Exception& e) {
            Failure(err, ErrorBoxText(e.what()));
            status = 1;
        }
    }

    if (options.WriteSettingsFile && SaveSettingsFile(*options.WriteSettingsFile, inputs, err) != 0)
        status = 1;
    // The checks of a failed generation would judge a partial program.
    if (options.Check && !generationError && PrintChecks(program.Text, inputs, sep, err) != 0 && status == 0)
        status = 3;
    err.flush();
    return status;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const TCliContext& context)
{
    TCliOptions options;
    try {
        options = ParseCommandLine(args);
        if (!options.Help && !options.Version)
            CheckDistinctFiles(options);
    } catch (const EUsageError& e) {
        return UsageError(e.what(), err);
    }
    if (options.Help || options.Version)
        return ShowHelpOrVersion(options, context, out, err);
    int status = 0;
    std::string settingsRead;
    const std::optional<TGCodeInputs> inputs = ReadInputs(options, context, err, status, settingsRead);
    if (!inputs)
        return status;
    try {
        CheckNotTheSettingsFile(options, settingsRead);
    } catch (const EUsageError& e) {
        return UsageError(e.what(), err);
    }
    const DecimalSeparator sep = options.Separator ? *options.Separator : LocaleDecimalSeparator(context.Env);
    for (const std::string& note : InputReadingNotes(*inputs, sep))
        Warn(err, note);
    if (options.CheckFile)
        return CheckProgramFile(options, context, *inputs, sep, err);
    return WriteOutputs(options, context, *inputs, sep, out, err);
}

} // namespace cylgen
