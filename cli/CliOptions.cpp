// cylgen-cli's command line: the options, how they are read and checked, and the help that describes them.
#include "cli/CliOptions.h"

#include "base/FileIO.h"
#include "settings/IniFile.h"
#include "settings/Job.h"
#include "settings/Settings.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include <getopt.h>

namespace cylgen {

namespace {

constexpr std::string_view ProgramName = CliProgramName;

// The keys that --set takes, wrapped to the width of the help text: the inputs', then the machine set-up's.
std::string KeysParagraph()
{
    // Each comma is part of its word, so the wrapping below breaks only between words and never
    // leaves a comma at the start of a line.
    std::vector<std::string> words{"Keys:"};
    for (std::string_view key : SettingsKeyNames)
        words.emplace_back(std::string(key) + ",");
    // The header and footer lines are numbered keys, so the help shows the first two of each and
    // an ellipsis instead of listing them.
    for (const char* more : {"HeaderLine0,", "HeaderLine1,", "...,", "FooterLine0,", "FooterLine1,", "...,"})
        words.emplace_back(more);
    for (const TSetupRow& row : SetupRows)
        words.emplace_back(std::string(row.Name) + ",");
    // The last key gets no comma, and the remark on letter case is a single word to the loop, so
    // it is never split over two lines.
    words.emplace_back(std::string(RoughingCycleKey));
    words.emplace_back("(letter case does not matter)");
    std::string text, line;
    for (const std::string& word : words) {
        // The 1 is the space before the word: a line of 94 characters takes a word of 5 (94 + 1 +
        // 5 = 100) but not one of 6. The test for an empty line keeps a word longer than the width
        // from putting a blank line before itself.
        if (!line.empty() && line.size() + 1 + word.size() > 100) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The loop only moves a line to the text when the next word does not fit, so the last line is
    // still pending here.
    return text + line + "\n";
}

// The separator given on the command line: "." or ",", the characters that can be no part of a number or
// of a G-code word.
DecimalSeparator SeparatorOption(std::string_view text)
{
    // Comparing the whole text also refuses an empty value and longer ones such as ".,", so
    // exactly one ASCII character is left for the cast below.
    if (text != "." && text != ",")
        throw EUsageError("--decimal-separator must be \".\" or \",\", not \"" + std::string(text) + "\"");
    return static_cast<DecimalSeparator>(text[0]);
}

// Checks the form and the key only; the value is not looked at, so an empty one passes here. The
// key ends at the first "=", which lets the value contain more of them: "HeaderLine0=a=b" has the
// key HeaderLine0.
void CheckSet(const std::string& set)
{
    const std::size_t eq = set.find('=');
    if (eq == std::string::npos)
        throw EUsageError("--set needs KEY=VALUE, not \"" + set + "\"");
    const std::string key = set.substr(0, eq);
    if (!IsSettingsKey(key) && !IsSetupKey(key) && !ini::EqualsNoCase(key, RoughingCycleKey))
        throw EUsageError("--set: \"" + key + "\" is not a settings key");
}

// getopt_long's codes of the options that have no short form.
enum : int {
    // Starting at 256 keeps these codes clear of every character getopt_long can return, such as
    // 'h', 'V', '?' and ':'.
    OptSettings = 0x100,
    OptSet,
    OptSeparator,
    OptOutput,
    OptWriteSettings,
    OptSvg,
    OptCheck,
    OptCheckFile,
    OptController
};

// With a null flag field getopt_long returns the entry's code instead of storing it. The all-zero
// entry ends the table for getopt_long; the range loops below visit it too and have to skip it by
// its null name.
constexpr option LongOptions[] = {
    {"settings", required_argument, nullptr, OptSettings},
    {"set", required_argument, nullptr, OptSet},
    {"decimal-separator", required_argument, nullptr, OptSeparator},
    {"output", required_argument, nullptr, OptOutput},
    {"write-settings", required_argument, nullptr, OptWriteSettings},
    {"svg", required_argument, nullptr, OptSvg},
    {"check", no_argument, nullptr, OptCheck},
    {"check-file", required_argument, nullptr, OptCheckFile},
    {"controller", required_argument, nullptr, OptController},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Finds the table entry of a code, or null when no long option has it. The name test matters for
// code 0, which would otherwise match the closing entry, whose name is null.
const option* LongOption(int code)
{
    for (const option& o : LongOptions)
        if (o.name != nullptr && o.val == code)
            return &o;
    return nullptr;
}

// Messages name an option by its long form even when it was typed short or abbreviated: both "-h"
// and "--he" become "--help". A code outside the table is taken as a short option's character.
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
    // optopt holds the character of an unknown short option and is 0 for a long name that was not
    // recognised. The character is quoted rather than the argument, since in a group such as "-xh"
    // only the x is at fault.
    if (code != 0)
        return "unknown option \"-" + std::string(1, static_cast<char>(code)) + "\"";
    // A long option that is unknown or could stand for several.
    std::string_view name = arg.substr(std::min<std::size_t>(2, arg.size()));
    // Drops a value attached with "=", so that "--se=1" is compared as "se"; without "=" the name
    // stays whole.
    name = name.substr(0, name.find('='));
    std::string candidates;
    int matches = 0;
    // Collects the long options that begin with the typed name, in table order. For "--se" that
    // gives "--settings, --set", two matches and so an ambiguous name; "--foo" gives none and
    // falls through to the unknown option.
    for (const option& o : LongOptions)
        if (o.name != nullptr && std::string_view(o.name).substr(0, name.size()) == name)
            candidates += std::string(matches++ ? ", --" : "--") + o.name;
    if (matches > 1)
        return "option \"" + std::string(arg) + "\" is ambiguous: " + candidates;
    return "unknown option \"" + std::string(arg) + "\"";
}

}  // namespace

// Puts the help together from fixed text, the usage, the wrapped key list and the given path. The
// path is only printed, not opened. The options, defaults and exit codes described here are plain
// text, so a change to the parser has to be repeated here by hand.
std::string HelpText(const std::string& settingsFile)
{
    return CliUsage() + R"(
Writes the G-code program for roughing and finishing a straight cylinder, exactly as the window shows
it, every line followed by CR LF.

      --settings FILE        read the job from FILE, a settings file of Data.ini's form or a job file:
                             the inputs, the machine set-up and the controller; a regular file ("-":
                             standard input; /dev/null: every input takes its fallback); without it,
                             from the settings file named below, and every input takes its fallback
                             when that file is missing
      --set KEY=VALUE        one input or set-up field, or RoughingCycle=1 (the roughing as the
                             controller's own cycle), read as if the line KEY=VALUE stood at the end of
                             its section of the settings file; may be repeated, and a later one wins
      --decimal-separator C  the decimal separator with which the inputs' numbers are read: "." or ","
                             (default: the one of the locale named by LC_ALL, LC_NUMERIC or LANG when it
                             is one character, else "."); with "," a "." is no decimal point, so scripts
                             that must not depend on the user's locale pass --decimal-separator . ; the
                             program's numbers are always written with "."
      --output FILE          write the program to FILE, replaced in one step, instead of standard output
                             ("-": standard output); a stream (/dev/stdout, /dev/fd/N, a pipe, a
                             terminal) is written where it stands, appended to after ">>", never replaced
      --write-settings FILE  also save the final job as a settings file, a regular file (it may be the
                             settings file read): the inputs, the machine set-up (its section only once
                             something is set) and the controller (when --controller gives it or the
                             settings file names one)
      --svg FILE             also draw the program as a picture in FILE (SVG, replaced in one step): the
                             half-section of the stock with every move, the safety check's findings and
                             the figures, as the window's toolpath preview shows them; not written when
                             the program cannot be generated
      --check                also check the program: the safety check's findings (moves through the
                             stock of the inputs), what could not be followed ("not checked"), what a
                             controller will refuse or run in a way to look at, and implausible feeds,
                             one per line on standard error in line order, "cylgen-cli: line 12 (N120):
                             ..." (warnings with "warning:", the reader's remarks with "note:")
      --check-file PROGRAM   check an existing program (e.g. one edited by hand; "-": standard input)
                             as --check does, and generate nothing; of at most 256 MiB. Its moves are
                             checked against the stock of the inputs when --settings or --set gives
                             them, else against the job the program states in its opening comments
                             as cylgen writes them ((Start Point ...), (End Point ...), ...), else
                             against no stock, with a warning; the safety check's findings are
                             preceded by the stock's source
      --controller NAME      write and check the program for this controller (default: the one the
                             settings file names under [Controller] Name=, as the window's View >
                             Controller keeps it, else linuxcnc):
                               linuxcnc  LinuxCNC, the program as the window shows it
                               fanuc     a Fanuc-style lathe in G-code system A: "%" lines, G18
                                         G21 G99 or G98, X a diameter, 3 decimals in mm; radius
                                         mode is refused
                               grblhal   grblHAL in lathe mode: set $32=2 on the controller
                               grbl      Grbl 1.1: radius mode and feed per minute only, no G7/G8
                             --check and --check-file check by that controller's rules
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

)" + KeysParagraph() +
           R"(
The machine set-up (keys from ProgramNumber on, section [MachineSetup] of the settings file) adds what a
program needs to run as it stands, in each controller's words; with nothing set it adds nothing:
  ProgramNumber            O1001 at the top on a Fanuc-style lathe (1 to 9999)
  ToolNumber, ToolOffset   the tool call: T0101 (fanuc), T1 M6 G43 (linuxcnc), a comment and M0
                           (grblhal, grbl); the offset defaults to the tool's number
  SpindleSpeed             a fixed speed in rpm: G97 S800 M3
  SurfaceSpeed             constant surface speed in m/min (ft/min in inches): G96 D2500 S180 M3,
                           G50 S2500 then G96 S180 M3 (fanuc); grbl gets the rpm at the largest
                           diameter cut; MaxSpindleSpeed is its limit in rpm
  SpindleDirection         0 M3, 1 M4
  FinishFeedrate, FinishSpeed   the finishing cut's feed and speed (empty: the roughing ones)
  Coolant                  0 none, 1 flood (M8), 2 mist (M7); M9 at the end
  Return                   at the end, one axis at a time: 0 none, 1 home (G28), 2 second home (G30),
                           3 the park position ParkX, ParkZ
  ProgramEnd               1: M30 after the footer lines
A field that cannot be written (a tool number out of range, a speed that is no number) refuses the
program, saying which.

Exit status: 0 done; 1 the program could not be generated or a file or standard output could not be
written (a pipe closed by its reader, "| head", too: the other files are still written); 2 the
command line could not be used; 3 (--check, --check-file) a finding is unsafe: the safety check
flags a move, a motion is not checked (expressions, parameters, subroutines, arcs, cycles, G53, an
offset only the machine knows, ...), a controller would refuse the program, or a feed per revolution
is flagged as implausible (2 mm, 0.08 in or more). A program is clean, 0, only when every motion was
followed as the controller runs it and nothing unsafe was found; warnings alone leave 0.

Settings file: )" +
           settingsFile + R"(
  (Data.ini beside this executable when its folder may be written, else in $XDG_CONFIG_HOME/cylgen,
  or ~/.config/cylgen when XDG_CONFIG_HOME is not set; a first start there begins from the file beside
  the executable)
)";
}

// Ends with a line break, and the help text that follows it starts with one, which makes the blank
// line between them.
std::string CliUsage()
{
    return "Usage: cylgen-cli [--settings FILE] [--set KEY=VALUE]... [--decimal-separator C] [--output FILE] "
           "[--write-settings FILE] [--svg FILE] [--check] [--controller NAME]\n"
           "       cylgen-cli [--settings FILE] [--set KEY=VALUE]... [--decimal-separator C] [--controller NAME] "
           "--check-file PROGRAM\n"
           "       cylgen-cli --help | --version\n";
}

// Takes the options in the order given and throws at the first one it cannot use. Since --help and
// --version return from inside the loop, "--help --bogus" shows the help while "--bogus --help" is
// an error; rules about several options together are checked only after the loop.
TCliOptions ParseCommandLine(const std::vector<std::string>& args)
{
    // getopt_long permutes its argument vector and keeps its place in globals: it gets a copy, and a fresh
    // start (optind 0) on every call. opterr 0: the messages are ours.
    std::vector<std::string> copies{std::string(ProgramName)};
    // The copies must be complete before the loop below takes pointers into them, because growing
    // the vector afterwards could move the strings and leave argv dangling.
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    // The closing null pointer is what C code expects of an argv; argc is taken from the copies
    // and so does not count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());
    optind = 0;
    opterr = 0;

    TCliOptions options;
    for (;;) {
        // The leading ":" in the short options makes a missing value come back as ':' instead of
        // '?', which is how the two messages below are told apart.
        const int code = ::getopt_long(argc, argv.data(), ":hV", LongOptions, nullptr);
        if (code == -1)
            break;
        // After a refused long option optind already stands behind it, so the argument before
        // optind is the one to quote.
        if (code == '?')
            throw EUsageError(RefusedOption(argv[optind - 1], optopt));
        if (code == ':') {
            // MinGW-w64's getopt_long says so of an option that takes no value and was given one, too.
            if (const option* o = LongOption(optopt); o != nullptr && o->has_arg == no_argument)
                throw EUsageError(OptionName(optopt) + " takes no value");
            // A required value is the next argument whatever it looks like, which is what lets
            // "--output -" work; an option is left without one when the command line ends after
            // it, as in a final "--set".
            throw EUsageError(OptionName(optopt) + " needs a value");
        }
        const std::string name = OptionName(code);
        if (code == 'h') {
            options.Help = true;
            return options;
        }
        if (code == 'V') {
            options.Version = true;
            return options;
        }
        // Has to be handled before optarg is read: --check takes no value, so optarg is null and
        // could not be made into a string. Giving it twice changes nothing.
        if (code == OptCheck) {
            options.Check = true;
            continue;
        }
        // Each code that gets this far belongs to an option with a required argument, so optarg
        // points to text, though it may be empty.
        const std::string value = optarg;
        // Fills a file option's slot. A filled slot marks the option as seen, and empty names are
        // refused, so later code can rely on a set slot holding a name that is not empty.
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
        case OptController: {
            // Controller starts with a default value and cannot show by itself whether the option
            // was seen, so the separate flag detects a repetition and tells a chosen linuxcnc from
            // the default one.
            if (options.ControllerGiven)
                throw EUsageError(name + " is given more than once");
            const TControllerProfile* profile = FindControllerProfile(value);
            if (profile == nullptr)
                throw EUsageError("--controller must be one of " + ControllerNameList() + ", not \"" + value + "\"");
            options.Controller = profile->Id;
            options.ControllerGiven = true;
            break;
        }
        // The pair is kept whole and in order, repeated keys included, because a later one is to
        // win over an earlier one.
        case OptSet:
            CheckSet(value);
            options.Sets.push_back(value);
            break;
        // Only the decimal separator is left here. A new option with a value needs its own case
        // above, or it would be read as a separator.
        default:
            if (options.Separator)
                throw EUsageError(name + " is given more than once");
            options.Separator = SeparatorOption(value);
        }
    }
    // getopt_long moves the arguments that are no options behind the options, so whatever remains
    // starts at optind: "foo --check bar" reports foo. Arguments after "--" end up here as well.
    if (optind < argc)
        throw EUsageError("unexpected argument \"" + std::string(argv[optind]) + "\"");
    // Checked after the loop so that the order of the options does not matter. --write-settings
    // stays allowed, as it saves the job and not a program.
    if (options.CheckFile && (options.OutputFile || options.SvgFile))
        throw EUsageError("--check-file generates no program: it cannot be given with --output or --svg");
    return options;
}

// Gives each named file an identity and compares them pair by pair. An empty identity means there
// is nothing to compare: the option is absent, names a standard stream, or FileIdentity returned
// no text for it.
void CheckDistinctFiles(const TCliOptions& options)
{
    // Refers to the optionals inside the options instead of copying them, so the table must not
    // outlive that object.
    struct Named {
        const char* option;
        const std::optional<std::string>& file;
        bool stream;  // "-" names a standard stream here, no file
    };
    // --settings has to stand before --write-settings, because the exception for this pair below
    // tests them in that order only.
    const Named named[] = {
        {"--settings", options.SettingsFile, true},
        {"--output", options.OutputFile, true},
        {"--write-settings", options.WriteSettingsFile, false},
        {"--svg", options.SvgFile, false},
        {"--check-file", options.CheckFile, true},
    };
    // Needs its own test, since "-" gets no identity below and the pair would go unnoticed; one
    // standard input cannot supply both texts.
    if (options.SettingsFile && options.CheckFile && *options.SettingsFile == StandardStream &&
        *options.CheckFile == StandardStream)
        throw EUsageError("--settings and --check-file cannot both read standard input");
    std::string identity[std::size(named)];
    // "-" is skipped only where it means a stream; for --write-settings and --svg it is an
    // ordinary file name and gets an identity.
    for (std::size_t i = 0; i < std::size(named); ++i)
        if (named[i].file && !(named[i].stream && *named[i].file == StandardStream))
            identity[i] = FileIdentity(*named[i].file);
    for (std::size_t i = 0; i < std::size(named); ++i) {
        // Starting at i + 1 compares each pair once and no file with itself. Testing identity[i]
        // for emptiness is enough, as a filled identity cannot equal an empty one.
        for (std::size_t j = i + 1; j < std::size(named); ++j) {
            if (identity[i].empty() || identity[i] != identity[j])
                continue;
            // Reading the settings from a file and saving them back to it is an update of that file.
            if (std::string_view(named[i].option) == "--settings" &&
                std::string_view(named[j].option) == "--write-settings")
                continue;
            // Both optionals can be dereferenced here: equal identities that are not empty come
            // only from slots that were set.
            throw EUsageError(std::string(named[i].option) + " \"" + *named[i].file + "\" and " + named[j].option +
                              " \"" + *named[j].file + "\" are the same file");
        }
    }
}

// Covers the case CheckDistinctFiles cannot see: without --settings the file read is not among the
// options. --write-settings is left out of the table because saving the job back to that file is
// allowed.
void CheckNotTheSettingsFile(const TCliOptions& options, const std::string& settingsFile)
{
    if (settingsFile.empty() || settingsFile == StandardStream)
        return;
    const std::string settings = FileIdentity(settingsFile);
    // Without this return an output whose identity is empty too would compare equal and be refused
    // as the settings file.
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
        // The order of the tests matters: the slot must be known to be set before it is
        // dereferenced, and "-" is sorted out before it could be looked up as a file.
        if (!file || (stream && *file == StandardStream) || FileIdentity(*file) != settings)
            continue;
        throw EUsageError("the settings file \"" + settingsFile + "\" and " + option + " \"" + *file +
                          "\" are the same file");
    }
}

}  // namespace cylgen
