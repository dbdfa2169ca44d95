// The CLI's pieces in-process: the locale's decimal separator and the reading of the command line.
#include "Cli.h"
#include "Locale.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace cylgen;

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
        {"LC_ALL before both", {{"LC_ALL", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, U'.'},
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
    EXPECT_EQ(ParseCommandLine({"--decimal-separator", "\xD9\xAB"}).Separator, char32_t(0x66B));
    EXPECT_TRUE(ParseCommandLine({}).Sets.empty());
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
        {{"--decimal-separator", ""}, "--decimal-separator needs exactly one character, not \"\""},
        {{"--decimal-separator", ",,"}, "--decimal-separator needs exactly one character, not \",,\""},
        {{"--decimal-separator", "\xFF"}, "--decimal-separator needs exactly one character"},
        {{"--decimal-separator", "\n"}, "--decimal-separator cannot be a control character or a line break"},
        {{"--decimal-separator", "\t"}, "--decimal-separator cannot be a control character or a line break"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--svg"}, "--svg needs a value"},
        {{"--svg="}, "--svg needs a file name"},
        {{"--svg", "a.svg", "--svg=b.svg"}, "--svg is given more than once"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += "[" + a + "]";
        try {
            ParseCommandLine(c.args);
            ADD_FAILURE() << "accepted " << joined;
        } catch (const EUsageError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.message).size()), c.message) << joined;
        }
    }
}

// What RunCli hands to the picture writer, recorded instead of drawn.
struct PictureCall {
    std::string Path, Program;
    TGCodeInputs Inputs;
    DecimalSeparator Separator = 0;
};

struct CliRun {
    int Exit = -1;
    std::string Out, Err;
    std::vector<PictureCall> Pictures;
};

CliRun RunWithPictures(std::vector<std::string> args, const char* failure = nullptr)
{
    CliRun run;
    TCliContext context;
    context.Env = [](const char*) -> const char* { return nullptr; };
    context.ExecutablePath = "/nonexistent/cylgen-cli";
    context.WriteSvg = [&run, failure](const std::string& path, std::string_view program, const TGCodeInputs& in,
                                       DecimalSeparator sep) {
        run.Pictures.push_back({path, std::string(program), in, sep});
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
    const CliRun run = RunWithPictures({"--set", "StartpointX=50", "--svg", "p.svg", "--decimal-separator", ",",
                                        "--set", "EndpointX=48"});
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
    EXPECT_EQ(run.Err, "Floating point division by zero.\n");
    EXPECT_TRUE(run.Pictures.empty());
}

TEST(SvgOption, AFailedPictureIsExitOneWithItsMessage)
{
    const CliRun run = RunWithPictures({"--svg", "p.svg"}, "Cannot create file \"/x/p.svg\". No such file or directory");
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "Cannot create file \"/x/p.svg\". No such file or directory.\n");
    EXPECT_FALSE(run.Out.empty());  // the program itself was written

    TCliContext without;
    without.Env = [](const char*) -> const char* { return nullptr; };
    without.ExecutablePath = "/nonexistent/cylgen-cli";
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"--svg", "p.svg"}, out, err, without), 1);
    EXPECT_EQ(err.str(), "--svg cannot be used: this cylgen-cli was built without pictures.\n");
}

} // namespace
