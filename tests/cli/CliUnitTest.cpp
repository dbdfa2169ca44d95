// The CLI's pieces in-process: the locale's decimal separator and the reading of the command line.
#include "cli/Cli.h"
#include "cli/Locale.h"
#include "settings/Settings.h"
#include "tests/common/SeededJobs.h"
#include "tests/common/TempDir.h"
#include "toolpath/ControllerProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace cylgen;

namespace {

// What every tool reads as an empty file and writes to without a trace.
#ifdef _WIN32
constexpr const char* NullDevice = "NUL";
#else
constexpr const char* NullDevice = "/dev/null";
#endif

}  // namespace

namespace {

using Env = std::map<std::string, std::string>;

EnvLookup LookupIn(const Env& env)
{
    return [&env](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
}

// Locales with known decimal points; any other name cannot be loaded.
std::optional<std::string> FakeRadix(const std::string& name)
{
    static const std::map<std::string, std::string> radix = {
        {"de_DE.UTF-8", ","}, {"en_US.UTF-8", "."}, {"fa_IR.UTF-8", "\xD9\xAB"},
        {"two", ".."},        {"broken", "\xFF"},   {"empty", ""},
    };
    const auto it = radix.find(name);
    if (it == radix.end())
        return std::nullopt;
    return it->second;
}

struct SeparatorCase {
    const char* name;
    Env env;
    DecimalSeparator sep;
};

TEST(LocaleSeparator, FirstNonEmptyVariableNamesTheLocale)
{
    const SeparatorCase cases[] = {
        {"nothing set", {}, U'.'},
        {"LANG", {{"LANG", "de_DE.UTF-8"}}, U','},
        {"LC_NUMERIC before LANG", {{"LC_NUMERIC", "de_DE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, U','},
        {"LC_ALL before both",
         {{"LC_ALL", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
         U'.'},
        {"empty LC_ALL is skipped", {{"LC_ALL", ""}, {"LC_NUMERIC", "de_DE.UTF-8"}}, U','},
        {"a multi-byte character", {{"LANG", "fa_IR.UTF-8"}}, char32_t(0x66B)},
        {"two characters", {{"LANG", "two"}}, U'.'},
        {"not UTF-8", {{"LANG", "broken"}}, U'.'},
        {"empty decimal point", {{"LANG", "empty"}}, U'.'},
        {"locale not installed", {{"LC_ALL", "xx_YY.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, U'.'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocaleDecimalSeparator(LookupIn(c.env), FakeRadix), c.sep) << c.name;
}

TEST(LocaleSeparator, SystemLookup)
{
    EXPECT_EQ(SystemLocaleRadix("C"), std::optional<std::string>("."));
    EXPECT_EQ(SystemLocaleRadix("C.UTF-8"), std::optional<std::string>("."));
    EXPECT_EQ(SystemLocaleRadix("no_SUCH.locale"), std::nullopt);
    const Env env = {{"LC_ALL", "no_SUCH.locale"}};
    EXPECT_EQ(LocaleDecimalSeparator(LookupIn(env)), U'.');
}

TEST(CommandLine, ReadsEveryOption)
{
    const TCliOptions o = ParseCommandLine({"--settings", "in.ini", "--set", "StartpointX=5", "--set=HeaderLine0=a=b",
                                            "--decimal-separator", ",", "--output=out.nc", "--write-settings",
                                            "new.ini", "--set", " startpointx =6", "--svg", "p.svg", "--check"});
    EXPECT_EQ(o.SettingsFile, "in.ini");
    EXPECT_EQ(o.Sets, (std::vector<std::string>{"StartpointX=5", "HeaderLine0=a=b", " startpointx =6"}));
    EXPECT_EQ(o.Separator, U',');
    EXPECT_EQ(o.OutputFile, "out.nc");
    EXPECT_EQ(o.WriteSettingsFile, "new.ini");
    EXPECT_EQ(o.SvgFile, "p.svg");
    EXPECT_TRUE(o.Check);
    EXPECT_FALSE(o.CheckFile);
    EXPECT_FALSE(o.Help);
    EXPECT_EQ(ParseCommandLine({"--check-file", "-"}).CheckFile, "-");
    EXPECT_FALSE(ParseCommandLine({"--check-file=-"}).Check);
    EXPECT_EQ(ParseCommandLine({"--decimal-separator", "."}).Separator, U'.');
    EXPECT_TRUE(ParseCommandLine({}).Sets.empty());
    EXPECT_EQ(ParseCommandLine({}).Controller, TController::LinuxCnc);
    EXPECT_EQ(ParseCommandLine({"--controller", "fanuc"}).Controller, TController::Fanuc);
    EXPECT_EQ(ParseCommandLine({"--contr=grbl"}).Controller, TController::Grbl);
}

TEST(CommandLine, AbbreviationsShortOptionsAndTheEndOfTheOptions)
{
    const TCliOptions o = ParseCommandLine(
        {"--sett", "in.ini", "--set=Units=1", "--dec", ",", "--out", "-", "--w=new.ini", "--sv", "p.svg", "--"});
    EXPECT_EQ(o.SettingsFile, "in.ini");
    EXPECT_EQ(o.Sets, (std::vector<std::string>{"Units=1"}));  // "--set" is exact, not short for --settings
    EXPECT_EQ(o.Separator, U',');
    EXPECT_EQ(o.OutputFile, "-");
    EXPECT_EQ(o.WriteSettingsFile, "new.ini");
    EXPECT_EQ(o.SvgFile, "p.svg");
    // A value is taken whole, even when it looks like an option.
    EXPECT_EQ(ParseCommandLine({"--output", "--help"}).OutputFile, "--help");
    EXPECT_EQ(ParseCommandLine({"--output", "-"}).OutputFile, "-");
    EXPECT_TRUE(ParseCommandLine({"-h"}).Help);
    EXPECT_TRUE(ParseCommandLine({"--he"}).Help);
    EXPECT_TRUE(ParseCommandLine({"-V"}).Version);
    EXPECT_TRUE(ParseCommandLine({"--set", "Units=1", "-V", "--bogus"}).Version);
    // Every call starts afresh, whatever the one before it left behind.
    EXPECT_THROW(ParseCommandLine({"--set", "Units=1", "--bogus"}), EUsageError);
    EXPECT_EQ(ParseCommandLine({"--output", "a.nc"}).OutputFile, "a.nc");
    EXPECT_FALSE(ParseCommandLine({"--output", "a.nc"}).Help);
}

TEST(CommandLine, HelpAndVersionEndTheReading)
{
    EXPECT_TRUE(ParseCommandLine({"--help", "--bogus"}).Help);
    EXPECT_TRUE(ParseCommandLine({"--set", "Units=1", "--version"}).Version);
}

struct BadCase {
    std::vector<std::string> args;
    const char* message;
};

TEST(CommandLine, RefusesWhatItCannotUse)
{
    const BadCase cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"-o", "x"}, "unknown option \"-o\""},
        {{"file.ini"}, "unexpected argument \"file.ini\""},
        {{"--set"}, "--set needs a value"},
        {{"--set", "StartpointX"}, "--set needs KEY=VALUE, not \"StartpointX\""},
        {{"--set", "StartX=5"}, "--set: \"StartX\" is not a settings key"},
        {{"--set", "=5"}, "--set: \"\" is not a settings key"},
        {{"--set", "HeaderLine01=a"}, "--set: \"HeaderLine01\" is not a settings key"},
        {{"--settings"}, "--settings needs a value"},
        {{"--settings", ""}, "--settings needs a file name"},
        {{"--output="}, "--output needs a file name"},
        {{"--output", "a", "--output", "b"}, "--output is given more than once"},
        {{"--settings", "a", "--settings=b"}, "--settings is given more than once"},
        {{"--write-settings", "a", "--write-settings", "a"}, "--write-settings is given more than once"},
        {{"--decimal-separator", ",", "--decimal-separator", ","}, "--decimal-separator is given more than once"},
        {{"--decimal-separator", ""}, "--decimal-separator must be \".\" or \",\", not \"\""},
        {{"--decimal-separator", ",,"}, "--decimal-separator must be \".\" or \",\", not \",,\""},
        {{"--decimal-separator", "\n"}, "--decimal-separator must be \".\" or \",\""},
        {{"--decimal-separator", "\xD9\xAB"}, "--decimal-separator must be \".\" or \",\""},
        {{"--help=yes"}, "--help takes no value"},
        {{"--vers=1"}, "--version takes no value"},
        {{"--s", "x"}, "option \"--s\" is ambiguous: --settings, --set, --svg"},
        {{"--settings=a", "--s=b"}, "option \"--s=b\" is ambiguous: --settings, --set, --svg"},
        {{"--sett"}, "--settings needs a value"},
        {{"-x"}, "unknown option \"-x\""},
        {{"-hx"}, nullptr},  // -h first: the help
        {{"--", "--help"}, "unexpected argument \"--help\""},
        {{"-"}, "unexpected argument \"-\""},
        {{"--output", "a", "extra"}, "unexpected argument \"extra\""},
        {{"--svg"}, "--svg needs a value"},
        {{"--svg="}, "--svg needs a file name"},
        {{"--svg", "a.svg", "--svg=b.svg"}, "--svg is given more than once"},
        {{"--controller", "fanucc"}, "--controller must be one of linuxcnc, fanuc, grblhal, grbl, not \"fanucc\""},
        {{"--controller", "Fanuc"}, "--controller must be one of linuxcnc, fanuc, grblhal, grbl, not \"Fanuc\""},
        {{"--controller", "grbl", "--controller=grbl"}, "--controller is given more than once"},
        {{"--c", "x"}, "option \"--c\" is ambiguous: --check, --check-file, --controller"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += "[" + a + "]";
        if (c.message == nullptr) {
            EXPECT_NO_THROW(ParseCommandLine(c.args)) << joined;
            continue;
        }
        try {
            ParseCommandLine(c.args);
            ADD_FAILURE() << "accepted " << joined;
        } catch (const EUsageError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.message).size()), c.message) << joined;
        }
    }
}

TEST(CommandLine, SeparatorIsADotOrAComma)
{
    EXPECT_EQ(ParseCommandLine({"--decimal-separator", "."}).Separator, U'.');
    EXPECT_EQ(ParseCommandLine({"--decimal-separator=,"}).Separator, U',');
    // Anything else could be read as part of a number or a word of the program.
    for (const char* refused : {"0", "9", "X", "N", "e", "E", "+", "-", "(", ")", ";", "%", " ", "\xC2\xB7", "'"})
        EXPECT_THROW(ParseCommandLine({"--decimal-separator", refused}), EUsageError) << refused;
}

// Two options that name one file, in a folder of real files.
TEST(CommandLine, TheSameFileForTwoOptionsIsRefused)
{
    TempDir dir;
    WriteBytes(dir / "job.ini", "[Quorvel]\r\n");
    WriteBytes(dir / "other.ini", "[Quorvel]\r\n");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_hard_link(dir / "job.ini", dir / "hard.ini");
#ifndef _WIN32
    // Windows lets only administrators (or developer mode) make symbolic links.
    std::filesystem::create_symlink(dir / "job.ini", dir / "link.ini");
    std::filesystem::create_symlink(dir / "new.nc", dir / "dangling.nc");
#endif
    const std::string job = dir / "job.ini";
    const std::string same = dir / "sub/../job.ini";
    struct Case {
        std::vector<std::string> args;  // two options with their files
        bool refused;
    };
    const Case cases[] = {
        {{"--settings", job, "--output", same}, true},
        {{"--settings", job, "--svg", dir / "hard.ini"}, true},
#ifndef _WIN32
        {{"--settings", dir / "link.ini", "--output", job}, true},
#endif
        {{"--output", dir / "new.nc", "--write-settings", dir / "sub/../new.nc"}, true},
#ifndef _WIN32
        {{"--output", dir / "new.nc", "--svg", dir / "dangling.nc"}, true},
#endif
        {{"--write-settings", dir / "p.svg", "--svg", dir / "./p.svg"}, true},
        // Updating the settings file is what --settings with --write-settings is for.
        {{"--settings", job, "--write-settings", dir / "hard.ini"}, false},
        {{"--settings", job, "--output", dir / "other.ini"}, false},
        {{"--output", dir / "a.nc", "--svg", dir / "sub/a.nc"}, false},
        // "-" is a standard stream, not a file; a device is no file that one output could destroy for another.
        {{"--settings", "-", "--output", "-"}, false},
        {{"--output", NullDevice, "--svg", NullDevice}, false},
    };
    for (const auto& c : cases) {
        const std::string joined = c.args[0] + " " + c.args[1] + " " + c.args[2] + " " + c.args[3];
        const TCliOptions options = ParseCommandLine(c.args);
        if (!c.refused) {
            EXPECT_NO_THROW(CheckDistinctFiles(options)) << joined;
            continue;
        }
        try {
            CheckDistinctFiles(options);
            ADD_FAILURE() << "accepted " << joined;
        } catch (const EUsageError& e) {
            // Both options are named, each with its file as it was given.
            EXPECT_EQ(std::string(e.what()), c.args[0] + " \"" + c.args[1] + "\" and " + c.args[2] + " \"" + c.args[3] +
                                                 "\" are the same file");
        }
    }
}

TEST(Terminal, ControlCharactersAreShownInCaretNotation)
{
    const struct {
        std::string text, shown;
    } cases[] = {
        {"G54\r\n", "G54\r\n"},
        {"c\x1b[2Jd\r\n", "c^[[2Jd\r\n"},
        {std::string("a\0b", 3), "a^@b"},
        {"\x0c\x0b\x7f\x01\x1f", "^L^K^?^A^_"},
        {"tab\tstays", "tab\tstays"},
        {"\xC2\x9B"
         "2J \xC2\x85",
         "M-^[2J M-^E"},
        {"\xC3\x9C"
         "BER \xC2\xA0 \xD8\xB5",
         "\xC3\x9C"
         "BER \xC2\xA0 \xD8\xB5"},  // letters and NBSP stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownOnTerminal(c.text), c.shown) << c.text;
}

// What RunCli hands to the picture writer, recorded instead of drawn.
struct PictureCall {
    std::string Path, Program;
    TGCodeInputs Inputs;
    DecimalSeparator Separator = 0;
    TController Controller = TController::LinuxCnc;
};

struct CliRun {
    int Exit = -1;
    std::string Out, Err;
    std::vector<PictureCall> Pictures;
};

CliRun RunWithPictures(const std::vector<std::string>& args, const char* failure = nullptr)
{
    CliRun run;
    TCliContext context;
    context.Env = [](const char*) -> const char* { return nullptr; };
    context.ExecutablePath = "/nonexistent/cylgen-cli";
    context.WriteSvg = [&run, failure](const std::string& path, std::string_view program, const TGCodeInputs& in,
                                       DecimalSeparator sep, TController controller) {
        run.Pictures.push_back({path, std::string(program), in, sep, controller});
        if (failure)
            throw Exception(failure);
    };
    std::ostringstream out, err;
    run.Exit = RunCli(args, out, err, context);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

TEST(SvgOption, TheWriterGetsTheProgramWrittenAndTheFinalInputs)
{
    const CliRun run = RunWithPictures(
        {"--set", "StartpointX=50", "--svg", "p.svg", "--decimal-separator", ",", "--set", "EndpointX=48"});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Err, "");
    ASSERT_EQ(run.Pictures.size(), 1u);
    EXPECT_EQ(run.Pictures[0].Path, "p.svg");
    EXPECT_EQ(run.Pictures[0].Program, run.Out);
    EXPECT_EQ(run.Pictures[0].Inputs.StartpointX, "50");
    EXPECT_EQ(run.Pictures[0].Inputs.EndpointX, "48");
    EXPECT_EQ(run.Pictures[0].Separator, U',');
}

TEST(SvgOption, NoPictureOfAFailedGeneration)
{
    const CliRun run = RunWithPictures({"--set", "StartpointX=50", "--set", "RoughingDOC=0", "--svg", "p.svg"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "cylgen-cli: Floating point division by zero.\n");
    EXPECT_TRUE(run.Pictures.empty());
}

TEST(SvgOption, AFailedPictureIsExitOneWithItsMessage)
{
    const CliRun run =
        RunWithPictures({"--svg", "p.svg"}, "Cannot create file \"/x/p.svg\". No such file or directory");
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "cylgen-cli: Cannot create file \"/x/p.svg\". No such file or directory.\n");
    EXPECT_FALSE(run.Out.empty());  // the program itself was written

    TCliContext without;
    without.Env = [](const char*) -> const char* { return nullptr; };
    without.ExecutablePath = "/nonexistent/cylgen-cli";
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"--svg", "p.svg"}, out, err, without), 1);
    EXPECT_EQ(err.str(), "cylgen-cli: --svg cannot be used: this cylgen-cli was built without pictures.\n");
}

}  // namespace

// --controller: the program is written and checked for the controller; a job it cannot take is refused, with what
// to change, and nothing is written.
TEST(ControllerOption, WritesChecksAndRefusesForTheController)
{
    const std::vector<std::string> job = {"--settings", NullDevice,
                                          "--set",      "StartpointX=50",
                                          "--set",      "EndpointX=48",
                                          "--set",      "EndpointZ=-30",
                                          "--set",      "Feedrate=0.15",
                                          "--set",      "FeedRateMode=1",
                                          "--set",      "NumberofFooterLines=1",
                                          "--set",      "FooterLine0=M30",
                                          "--svg",      "p.svg"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = job;
        args.insert(args.end(), more.begin(), more.end());
        return RunWithPictures(args);
    };
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        int Exit;
        const char* ProgramStart;  // empty: no program
        const char* Err;           // a part of standard error
    } cases[] = {
        {"fanuc",
         {"--controller", "fanuc", "--set", "NumberofHeaderLines=1", "--set", "HeaderLine0=S800 M3", "--check"},
         0,
         "%\r\n(Start Point X50.000 Z0.000)\r\n",
         ""},
        {"fanuc radius",
         {"--controller", "fanuc", "--set", "MeasurementMode=1"},
         1,
         "",
         "cylgen-cli: Fanuc-style lathes take X as a diameter: choose Diameter.\n"},
        {"grbl per revolution",
         {"--controller", "grbl", "--set", "MeasurementMode=1"},
         1,
         "",
         "cylgen-cli: Grbl 1.1 has no feed per revolution (G95): choose Units Per Minute.\n"},
        {"grbl diameter",
         {"--controller", "grbl", "--set", "FeedRateMode=0"},
         1,
         "",
         "cylgen-cli: Grbl 1.1 has no diameter mode (G7): choose Radius and give X as a radius.\n"},
        {"grbl question mark",
         {"--controller", "grbl", "--set", "MeasurementMode=1", "--set", "FeedRateMode=0", "--set",
          "NumberofHeaderLines=1", "--set", "HeaderLine0=(tool 1?)", "--check"},
         3,
         "(Start Point X50.0000 Z0.0000)\r\n",
         "cylgen-cli: line 6: \"?\" in the line: Grbl 1.1 acts on it wherever it stands, comments included "
         "(status report); remove it or write it otherwise\n"},
        // A header line is written in capitals: the second byte of the capital A with umlaut is the safety door.
        {"grbl umlaut",
         {"--controller", "grbl", "--set", "MeasurementMode=1", "--set", "FeedRateMode=0", "--set",
          "NumberofHeaderLines=1", "--set", "HeaderLine0=(\xC3\xA4ussen)", "--check"},
         3,
         "(Start Point X50.0000 Z0.0000)\r\n",
         "cylgen-cli: line 6: byte 0x84 of \"\xC3\x84\" in the line: Grbl 1.1 acts on it wherever it stands, comments "
         "included (safety door); write the text in ASCII\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const CliRun run = with(c.Args);
        EXPECT_EQ(run.Exit, c.Exit) << run.Err;
        EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
        if (*c.ProgramStart == 0) {
            EXPECT_EQ(run.Out, "");
            EXPECT_TRUE(run.Pictures.empty());
            continue;
        }
        EXPECT_TRUE(run.Out.starts_with(c.ProgramStart)) << run.Out.substr(0, 80);
        ASSERT_EQ(run.Pictures.size(), 1u);
        EXPECT_EQ(run.Pictures[0].Controller, ParseCommandLine(c.Args).Controller);
    }
}

namespace {

// What a finding line says without its figures: "line 17 (N170): warning", "line 20: rapid move ...".
std::vector<std::string> FindingHeads(const std::string& err)
{
    std::vector<std::string> heads;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("cylgen-cli: stock from "))
            continue;
        const std::size_t colon = line.find(": ", line.find(": ") + 2);
        const std::size_t word = colon == std::string::npos ? std::string::npos : line.find(' ', colon + 2);
        heads.push_back(line.substr(0, word));
    }
    return heads;
}

}  // namespace

// The programs cylgen writes from sound inputs, for every controller: --check (the stock of the inputs) and
// --check-file (the stock of the program's opening comments, no settings file) give the same verdict and the
// same findings, and neither finds anything unsafe. The warnings that remain are counted by kind.
TEST(CheckAgreement, CheckAndCheckFileAgreeAndFindNothingUnsafeInSeededJobs)
{
    for (const TControllerProfile& profile : ControllerProfiles()) {
        SCOPED_TRACE(std::string(profile.Name));
        test::SeededJobs jobs(2612 + static_cast<std::uint64_t>(profile.Id));
        TempDir dir;
        const std::string ini = (dir.path() / "job.ini").string(), nc = (dir.path() / "part.nc").string();
        std::map<std::string, int> warnings;
        int written = 0, retractsIntoTheFace = 0;
        while (written < 300) {
            TGCodeInputs in = jobs.Next();
            // The jobs the controller takes: X a diameter on a Fanuc-style lathe, a radius and feed per minute
            // on Grbl 1.1.
            if ((profile.Id == TController::Fanuc && in.MeasurementMode != 0) ||
                (profile.Id == TController::Grbl && (in.MeasurementMode == 0 || in.FeedRateMode != 0)))
                continue;
            // Sound inputs: a way point outside the stock. The numbers are typed with up to five decimals, so a
            // turning job's start X rounded down can fall below its end X and make it a boring job, whose way
            // point above the bore then lies in the wall.
            const auto value = [](const std::string& text) { return std::fabs(std::strtod(text.c_str(), nullptr)); };
            const bool boring = value(in.StartpointX) < value(in.EndpointX);
            if (in.Waypoint && boring != (value(in.WaypointX) < value(in.StartpointX)))
                continue;
            ++written;
            SaveSettings(ini, in);
            const CliRun check =
                RunWithPictures({"--settings", ini, "--controller", std::string(profile.Name), "--check"});
            std::ofstream(nc, std::ios::binary) << check.Out;
            const CliRun file = RunWithPictures({"--controller", std::string(profile.Name), "--check-file", nc});
            // Where exactly one direction rule applies (turning towards the tailstock, boring towards the chuck),
            // each pass's retract ends the Z clearance less the radial allowance away from the end, while the
            // cut ended the axial allowance away: with a Z clearance under twice the allowance the retract
            // rapids forward into the allowance left on the end face. Both checks find it.
            const bool tailstock =
                std::strtod(in.StartpointZ.c_str(), nullptr) < std::strtod(in.EndpointZ.c_str(), nullptr);
            if (boring != tailstock && value(in.ClearanceZ) < 2 * value(in.FinishDOC)) {
                ++retractsIntoTheFace;
                EXPECT_EQ(check.Exit, 3) << check.Err << check.Out;
                EXPECT_NE(check.Err.find(": rapid move through material"), std::string::npos) << check.Err;
                EXPECT_EQ(file.Exit, 3) << file.Err << check.Out;
                continue;
            }
            ASSERT_EQ(check.Exit, 0) << check.Err << check.Out;
            EXPECT_EQ(file.Exit, 0) << file.Err << check.Out;
            EXPECT_EQ(FindingHeads(file.Err), FindingHeads(check.Err)) << file.Err << check.Err << check.Out;
            for (const std::string& head : FindingHeads(check.Err)) {
                const std::size_t what = check.Err.find(head);
                const std::string line = check.Err.substr(what, check.Err.find('\n', what) - what);
                // The kind of warning: its words up to the first figure.
                const std::size_t at = line.find("warning: ");
                const std::string kind = at == std::string::npos ? line : line.substr(at);
                warnings[kind.substr(0, std::min<std::size_t>(60, kind.find_first_of("0123456789")))] += 1;
            }
        }
        std::cout << profile.Name << ": " << written << " programs, " << retractsIntoTheFace
                  << " of them with retracts into the face allowance, the rest none unsafe; warnings:";
        for (const auto& [text, count] : warnings)
            std::cout << "\n  " << count << " x " << text;
        std::cout << "\n";
    }
}

// The controller chosen in the window ([Controller] Name= of the settings file) is the one the program is written
// and checked for, unless --controller names another; a name that names no controller is warned about and the
// program is written for LinuxCNC.
TEST(ControllerOption, TheSettingsFilesChoiceIsTakenWhenTheCommandLineNamesNone)
{
    const std::string job = "[Quorvel]\r\nStartpointX=50\r\nEndpointX=48\r\nEndpointZ=-30\r\n";
    const char* linuxcnc = "(Start Point X50.0000 Z0.0000)\r\n";
    const char* fanuc = "%\r\n(Start Point X50.000 Z0.000)\r\n";
    const struct {
        const char* Name;
        std::string File;
        std::vector<std::string> Args;
        const char* ProgramStart;
        TController Controller;
        std::string Err;
    } cases[] = {
        {"no choice", job, {}, linuxcnc, TController::LinuxCnc, ""},
        {"an empty name is no choice", job + "[Controller]\r\nName=\r\n", {}, linuxcnc, TController::LinuxCnc, ""},
        {"fanuc chosen", job + "[Controller]\r\nName=fanuc\r\n", {}, fanuc, TController::Fanuc, ""},
        {"the section first, LF ends", "[controller]\nname=fanuc\n" + job, {}, fanuc, TController::Fanuc, ""},
        {"--controller wins",
         job + "[Controller]\r\nName=fanuc\r\n",
         {"--controller", "linuxcnc"},
         linuxcnc,
         TController::LinuxCnc,
         ""},
        {"--controller wins over an unknown name",
         job + "[Controller]\r\nName=haas\r\n",
         {"--controller", "fanuc"},
         fanuc,
         TController::Fanuc,
         ""},
        {"unknown",
         job + "[Controller]\r\nName=Fanuc\r\n",
         {},
         linuxcnc,
         TController::LinuxCnc,
         "cylgen-cli: warning: <file>: [Controller] Name=Fanuc names no controller cylgen knows (linuxcnc, fanuc, "
         "grblhal, grbl); the program is written and checked for linuxcnc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string file = dir / "Data.ini";
        WriteBytes(file, c.File);
        std::vector<std::string> args = {"--settings", file, "--svg", "p.svg"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const CliRun run = RunWithPictures(args);
        EXPECT_EQ(run.Exit, 0);
        std::string err = c.Err;
        if (const std::size_t at = err.find("<file>"); at != std::string::npos)
            err.replace(at, 6, file);
        EXPECT_EQ(run.Err, err);
        EXPECT_TRUE(run.Out.starts_with(c.ProgramStart)) << run.Out.substr(0, 80);
        ASSERT_EQ(run.Pictures.size(), 1u);
        EXPECT_EQ(run.Pictures[0].Controller, c.Controller);
    }
}
