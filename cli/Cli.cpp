#include "cli/Cli.h"

#include "base/FileIO.h"
#include "base/Utf8.h"
#include "base/Version.h"
#include "generator/GCode.h"
#include "settings/Job.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "toolpath/Toolpath.h"

#include <algorithm>
#include <cerrno>
#include <istream>
#include <iterator>
#include <ostream>
#include <string_view>
#include <system_error>

namespace cylgen {

namespace {

constexpr std::string_view ProgramName = CliProgramName;

// A warning on standard error: the run goes on.
void Warn(std::ostream& err, std::string_view message)
{
    err << ProgramName << ": warning: " << message << "\n";
}

int SaveSettingsFile(const std::string& path, const TJob& job, std::ostream& err)
{
    try {
        SaveJob(path, job);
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

}  // namespace

namespace {

// The findings of a checked toolpath, in line order; returns the exit status: 3 exactly when one is unsafe. The
// stock's origin is said first whenever the safety check has something to say of the moves against it.
int PrintFindings(const TToolpath& path, std::ostream& err)
{
    const std::vector<TFinding>& findings = path.Findings.Items();
    const bool aboutTheStock = std::any_of(findings.begin(), findings.end(), [](const TFinding& f) {
        return f.Source == TFindingSource::Safety && f.Line != NoLine;
    });
    if (!path.StockOrigin.empty() && aboutTheStock)
        err << ProgramName << ": " << path.StockOrigin << "\n";
    for (const TFinding& f : findings)
        err << ProgramName << ": " << DescribeFinding(f) << "\n";
    if (path.Findings.Dropped() > 0)
        err << ProgramName << ": ... and " << path.Findings.Dropped() << " more\n";
    return path.Unsafe() ? 3 : 0;
}

}  // namespace

int PrintChecks(std::string_view program, const TGCodeInputs& inputs, DecimalSeparator sep, std::ostream& err,
                TController controller)
{
    return PrintFindings(BuildToolpath(program, RequestForInputs(inputs, sep, controller, TLineEnds::AsGiven)), err);
}
namespace {

// A usage error: the message, and where to read how the command is used.
int UsageError(std::string_view message, std::ostream& err)
{
    err << ProgramName << ": " << message << "\n"
        << "Try '" << ProgramName << " --help' for more information.\n"
        << std::flush;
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

// Reading: the job of the settings file (the inputs, the set-up, the controller's name), then the --set lines
// after it, as the window's controls would hold them. Empty, after the message, when the settings file cannot
// be used; `status` is then the exit status: 2 for a file named on the command line, 1 for the default file.
std::optional<TJob> ReadJob(const TCliOptions& options, const TCliContext& context, std::ostream& err, int& status,
                            std::string& settingsRead)
{
    std::string settingsText;
    std::string shownPath;
    if (options.SettingsFile) {
        shownPath = *options.SettingsFile;
        try {
            settingsText =
                *options.SettingsFile == StandardStream ? ReadStandardInput(context.In) : ReadSettingsFile(shownPath);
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
                err << ProgramName << ": cannot read the settings file \"" << shownPath << "\": " << e.what() << "\n"
                    << std::flush;
                status = 1;
                return std::nullopt;
            }
            shownPath.clear();
        }
    }
    settingsRead = shownPath;
    TJobRead read = ReadJobText(settingsText, options.Sets);
    // The null device is how a script asks for the fallbacks: nothing to warn about.
    if (!shownPath.empty() && !read.HasInputs && !NamesTheNullDevice(shownPath))
        Warn(err, shownPath + " has no [" + std::string(SettingsSection) + "] section; every input takes its fallback");
    for (const std::string& note : read.Notes)
        Warn(err, note);
    read.Job.Inputs = InputsAsBoxesHoldThem(read.Job.Inputs);
    read.Job.Setup = SetupAsBoxesHoldThem(read.Job.Setup);
    return std::move(read.Job);
}

// The controller: --controller's, else the one the settings file names, else LinuxCNC. A name that is none of
// the controllers is said and passed over. The job keeps the name it is saved with: the one in use when
// --controller gave it, else the file's as it was.
void ChooseController(TCliOptions& options, TJob& job, const std::string& settingsRead, std::ostream& err)
{
    if (options.ControllerGiven) {
        job.Controller = std::string(ProfileOf(options.Controller).Name);
        return;
    }
    if (!job.Controller)
        return;
    if (const TControllerProfile* profile = FindControllerProfile(*job.Controller))
        options.Controller = profile->Id;
    else
        Warn(err, UnknownControllerNote(settingsRead == StandardStream ? "standard input" : settingsRead,
                                        *job.Controller, ControllerNameList(), ProfileOf(options.Controller).Name));
}

// The controller's words, with the roughing as its own cycle when the job asks for it and the controller has one.
TProgramDialect DialectFor(const TCliOptions& options, const TJob& job)
{
    TProgramDialect dialect = ProfileOf(options.Controller).Dialect;
    dialect.RoughingCycle = job.RoughingCycle.value_or(false) && dialect.CycleWords != TCycleWords::None;
    return dialect;
}

// The program of --check-file, whole: one over the read limit is refused rather than judged by its start
// (a program cut short has no end). A regular file is refused by its size, before anything is read.
std::string ReadProgramFile(const std::string& name, std::istream* in)
{
    std::string text;
    if (name == StandardStream) {
        text = ReadStandardInput(in, MaxReadBytes + 1);
    } else {
        text = ReadFileText(name, MaxReadBytes, BeyondTheLimit::Refuse);
    }
    if (text.size() > MaxReadBytes)
        throw EFileTooLarge(MaxReadBytes);
    return text;
}

// --check-file: the checks of an existing program, nothing generated; returns the exit status. The moves
// are judged by the inputs when the command line names them (--settings, --set), else by the job the
// program states in its opening comments, else not against any stock.
int CheckProgramFile(const TCliOptions& options, const TCliContext& context, const TJob& settings, DecimalSeparator sep,
                     std::ostream& err)
{
    const TGCodeInputs& inputs = settings.Inputs;
    int status = 0;
    if (options.WriteSettingsFile)
        status = SaveSettingsFile(*options.WriteSettingsFile, settings, err);
    std::string text;
    try {
        text = ReadProgramFile(*options.CheckFile, context.In);
    } catch (const EFileError& e) {
        return UsageError("cannot read the program \"" + *options.CheckFile + "\": " + e.what(), err);
    }
    // The stock: the inputs when the command line names them, else the program's own opening comments.
    TCheckRequest request;
    request.Controller = options.Controller;
    request.Separator = sep;
    request.Ends = TLineEnds::AsGiven;
    if (options.SettingsFile || !options.Sets.empty()) {
        request = RequestForInputs(inputs, sep, options.Controller, TLineEnds::AsGiven);
        std::string& stock = request.StockOrigin;
        if (!options.SettingsFile)
            stock = "stock from the --set lines and the settings in use";
        else if (*options.SettingsFile == StandardStream)
            stock = "stock from the settings on standard input";
        else
            stock = "stock from the settings file \"" + *options.SettingsFile + "\"";
        if (options.SettingsFile && !options.Sets.empty())
            stock += " and the --set lines";
    } else {
        request.StockFrom = TStockFrom::ProgramComments;
    }
    const TToolpath path = BuildToolpath(text, request);
    const int found = PrintFindings(path, err);
    err.flush();
    return status != 0 ? status : found;
}

// Writing: the program (to its file or standard output), its picture, the settings. A failure is reported
// and the rest still done; returns the exit status.
int WriteOutputs(const TCliOptions& options, const TCliContext& context, const TJob& job, DecimalSeparator sep,
                 std::ostream& out, std::ostream& err)
{
    const TGCodeInputs& inputs = job.Inputs;
    int status = 0;
    TProgramText program;
    std::optional<std::string> generationError;
    try {
        GenerateGCode(inputs, job.Setup, program, sep, DialectFor(options, job));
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
            context.WriteSvg(*options.SvgFile, program.Text, inputs, sep, options.Controller);
        } catch (const Exception& e) {
            Failure(err, ErrorBoxText(e.what()));
            status = 1;
        }
    }

    if (options.WriteSettingsFile && SaveSettingsFile(*options.WriteSettingsFile, job, err) != 0)
        status = 1;
    // The checks of a failed generation would judge a partial program.
    if (options.Check && !generationError && PrintChecks(program.Text, inputs, sep, err, options.Controller) != 0 &&
        status == 0)
        status = 3;
    err.flush();
    return status;
}

}  // namespace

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
    std::optional<TJob> job = ReadJob(options, context, err, status, settingsRead);
    if (!job)
        return status;
    try {
        CheckNotTheSettingsFile(options, settingsRead);
    } catch (const EUsageError& e) {
        return UsageError(e.what(), err);
    }
    ChooseController(options, *job, settingsRead, err);
    const DecimalSeparator sep = options.Separator ? *options.Separator : LocaleDecimalSeparator(context.Env);
    if (job->RoughingCycle.value_or(false) && ProfileOf(options.Controller).Dialect.CycleWords == TCycleWords::None &&
        !options.CheckFile)
        Warn(err, std::string(ProfileOf(options.Controller).Name) +
                      " has no roughing cycle: the roughing is written as moves");
    for (const std::string& note : InputReadingNotes(job->Inputs, job->Setup, sep, DialectFor(options, *job)))
        Warn(err, note);
    if (options.CheckFile)
        return CheckProgramFile(options, context, *job, sep, err);
    return WriteOutputs(options, context, *job, sep, out, err);
}

}  // namespace cylgen
