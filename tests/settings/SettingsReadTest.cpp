// Reading the settings file: the reading rules, the fallbacks, the line keys and the file's structure.
#include "settings/Settings.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cylgen;

namespace {

using Lines = std::vector<std::string>;

// Puts the section line before `body`, so that a case holds only its key lines, and reads the text
// without a file. A body may end without a line end, and may open a further section of its own.
TGCodeInputs ReadSection(const std::string& body)
{
    return ReadSettingsText("[Quorvel]\r\n" + body);
}

// The path lies in a fresh, empty folder, so every value checked here is a fallback. Later tables
// lean on these: a StartpointX of "0.0" there means that its key was not read.
TEST(LoadSettings, WithoutFileEveryInputTakesItsFallbackAndNoFileAppears)
{
    TempDir dir;
    const std::string path = dir / "Data.ini";
    const TGCodeInputs in = LoadSettings(path);
    EXPECT_FALSE(in.NumberLines);
    EXPECT_EQ(in.LineNumberIncrement, "10");  // not the layout's "1"
    EXPECT_EQ(in.Units, 0);
    EXPECT_EQ(in.MeasurementMode, 0);
    EXPECT_EQ(in.FeedRateMode, 0);
    EXPECT_FALSE(in.Waypoint);
    for (const std::string* point :
         {&in.WaypointX, &in.WaypointZ, &in.StartpointX, &in.StartpointZ, &in.EndpointX, &in.EndpointZ})
        EXPECT_EQ(*point, "0.0");
    EXPECT_EQ(in.ClearanceX, "1.0");
    EXPECT_EQ(in.ClearanceZ, "1.0");
    EXPECT_EQ(in.Feedrate, "1.0");
    EXPECT_EQ(in.RoughingDOC, "0.5");
    EXPECT_EQ(in.FinishDOC, "0.05");
    EXPECT_TRUE(in.Header.empty());
    EXPECT_TRUE(in.Footer.empty());
    // Loading must not leave a file behind; only a save may make one.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// None of these may throw or yield a partial result: each must equal a default-constructed
// TGCodeInputs. other.ini holds a StartpointX that is well formed but stands in the wrong section,
// so a reader that ignored sections would fail on it.
TEST(LoadSettings, UnusableFilesGiveTheFallbacks)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.ini");
    WriteBytes(dir / "other.ini", "[Other]\r\nStartpointX=5\r\n");
    // The length 8 is given because the string starts with a NUL: built from the literal alone, it
    // would stop there and the file would be empty. Change the bytes and the length together.
    WriteBytes(dir / "binary.ini", std::string("\0\xFF\xFE[\r\n=\0", 8));
    for (const std::string name : {"folder.ini", "other.ini", "binary.ini", "missing/Data.ini"})
        EXPECT_EQ(LoadSettings(dir / name), TGCodeInputs{}) << name;
}

// Guards against a key wired to the wrong input: the coordinates, clearances, feed and depths all
// differ, so two of them exchanged would show.
TEST(LoadSettings, ReadsEveryKeyIntoItsOwnInput)
{
    // A file as an earlier run writes it, every value distinct.
    TempDir dir;
    WriteBytes(dir / "Data.ini",
               "[Quorvel]\r\nNumberLines=1\r\nLineNumberIncrement=5\r\nUnits=1\r\nMeasurementMode=-1\r\n"
               "FeedRateMode=1\r\nWaypoint=1\r\nWaypointX=60\r\nWaypointZ=20\r\nStartpointX=50\r\n"
               "StartpointZ=2\r\nEndpointX=48\r\nEndpointZ=-30\r\nClearanceX=1.5\r\nClearanceZ=2.5\r\n"
               "Feedrate=0.15\r\nRoughingDOC=0.75\r\nFinishDOC=0.1\r\nNumberofHeaderLines=2\r\n"
               "HeaderLine0=g54\r\nHeaderLine1=m03 s800\r\nNumberofFooterLines=1\r\nFooterLine0=m30\r\n");
    const TGCodeInputs in = LoadSettings(dir / "Data.ini");
    EXPECT_TRUE(in.NumberLines);
    EXPECT_EQ(in.LineNumberIncrement, "5");
    EXPECT_EQ(in.Units, 1);
    // An index of -1 is a value that is kept, not an error that falls back to 0.
    EXPECT_EQ(in.MeasurementMode, -1);
    EXPECT_EQ(in.FeedRateMode, 1);
    EXPECT_TRUE(in.Waypoint);
    EXPECT_EQ(in.WaypointX, "60");
    EXPECT_EQ(in.WaypointZ, "20");
    EXPECT_EQ(in.StartpointX, "50");
    EXPECT_EQ(in.StartpointZ, "2");
    EXPECT_EQ(in.EndpointX, "48");
    EXPECT_EQ(in.EndpointZ, "-30");
    EXPECT_EQ(in.ClearanceX, "1.5");
    EXPECT_EQ(in.ClearanceZ, "2.5");
    EXPECT_EQ(in.Feedrate, "0.15");
    EXPECT_EQ(in.RoughingDOC, "0.75");
    EXPECT_EQ(in.FinishDOC, "0.1");
    EXPECT_EQ(in.Header, (Lines{"g54", "m03 s800"}));
    EXPECT_EQ(in.Footer, (Lines{"m30"}));
}

// `line` is a whole line of the section, name included. An expected "0.0" is the fallback, which
// says that the line was not taken as the key StartpointX.
struct TextCase {
    const char* line;
    const char* startpointX;
};

// Shows the order of the steps: the line is split at its first "=", blanks around name and value
// go, and then one matching pair of quotes goes. Blanks within the quotes are therefore kept, and
// a second pair inside the first stays as text.
TEST(ReadingRules, TextValues)
{
    // In the Windows-1252 case the byte FF becomes U+00FF, which is C3 BF in UTF-8. The literals
    // are split before the "5" because a hexadecimal escape takes every hex digit that follows it,
    // and would otherwise swallow the 5.
    const TextCase cases[] = {
        {"StartpointX=50", "50"},
        {"StartpointX=", ""},  // an empty value is a value, not the fallback
        {"  startpointx \t=\t 50 \t", "50"},
        {"STARTPOINTX=50", "50"},
        {"StartpointX='50'", "50"},
        {"StartpointX=\"  50 \"", "  50 "},  // blanks inside the quotes stay
        {"StartpointX= '50' ", "50"},
        {"StartpointX=\"'50'\"", "'50'"},  // one pair only
        {"StartpointX='50\"", "'50\""},    // quotes that do not match stay
        {"StartpointX='", "'"},            // one character is no pair
        {"StartpointX=''", ""},
        {"StartpointX='5'0'", "5'0"},
        {"StartpointX=a=b", "a=b"},  // the name ends at the first "="
        {"StartpointX=1,5 mm", "1,5 mm"},
        {"StartpointX=\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
        {"StartpointX=\xFF"
         "5",
         "\xC3\xBF"
         "5"},                   // a value that is not UTF-8 is read as Windows-1252
        {"StartpointX", "0.0"},  // no "=": no key
        {"Start pointX=5", "0.0"},
        {"StartpointX_=5", "0.0"},
        {"=5", "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSection(std::string(c.line) + "\r\n").StartpointX, c.startpointX) << c.line;
}

// One value and what it gives for both kinds of input. The fallbacks are also false and 0, so a
// row expecting these cannot tell a zero that was read from a text that was refused.
struct IntegerCase {
    const char* value;
    bool checked;  // NumberLines, Waypoint
    int index;     // Units, MeasurementMode, FeedRateMode
};

// A check box is set by any number but zero; an item index is held to -1..1. So "$10" is 16, which
// checks the box and gives index 1, and "-3" gives -1. A sign may stand before the hexadecimal
// prefix ("-0x2") but not after it ("$-5").
TEST(ReadingRules, IntegersBooleansAndItemIndexes)
{
    const IntegerCase cases[] = {
        {"0", false, 0},          {"1", true, 1},
        {"2", true, 1},           {"5", true, 1},
        {"-1", true, -1},         {"-3", true, -1},
        {"+1", true, 1},          {"$10", true, 1},
        {"x1F", true, 1},         {"X1", true, 1},
        {"0x0", false, 0},        {"0X1", true, 1},
        {"-0x2", true, -1},       {"$FFFFFFFF", true, -1},  // all 32 bits
        {"2147483647", true, 1},  {"-2147483648", true, -1},
        {"2147483648", false, 0},  // beyond 32 bits: the fallback
        {"$100000000", false, 0}, {"'1'", true, 1},
        {" \t1\t ", true, 1},     {"", false, 0},
        {"1.0", false, 0},        {"true", false, 0},
        {"yes", false, 0},        {"1 2", false, 0},
        {"1e3", false, 0},        {"0x", false, 0},
        {"$", false, 0},          {"-", false, 0},
        {"$-5", false, 0},
    };
    for (const auto& c : cases) {
        const std::string v = c.value;
        // The same text goes to all five keys in a single read, so that both box inputs and all
        // three indexes are held to one set of number rules.
        const TGCodeInputs in = ReadSection("NumberLines=" + v + "\r\nWaypoint=" + v + "\r\nUnits=" + v +
                                            "\r\nMeasurementMode=" + v + "\r\nFeedRateMode=" + v + "\r\n");
        EXPECT_EQ(in.NumberLines, c.checked) << v;
        EXPECT_EQ(in.Waypoint, c.checked) << v;
        EXPECT_EQ(in.Units, c.index) << v;
        EXPECT_EQ(in.MeasurementMode, c.index) << v;
        EXPECT_EQ(in.FeedRateMode, c.index) << v;
    }
}

// In the last case 4097 characters stand in quotes. Were the cut made before the quotes are
// stripped, the closing quote would be lost, the opening one would no longer have a partner, and
// it would stay in the value.
TEST(ReadingRules, ValuesAreCutTo2047CharactersHeaderAndFooterLinesTo4096)
{
    // 3000 lies between the two limits, so the same text is cut as an edit value and comes back
    // whole as a header line.
    const std::string ascii(3000, 'a');
    EXPECT_EQ(ReadSection("StartpointX=" + ascii).StartpointX, std::string(2047, 'a'));
    // A value exactly at the limit loses nothing.
    EXPECT_EQ(ReadSection("StartpointX=" + std::string(2047, 'b')).StartpointX, std::string(2047, 'b'));

    // A header or footer line is read as far as its box holds it: what the window saved comes back whole.
    EXPECT_EQ(ReadSection("HeaderLine0=" + ascii + "\r\nNumberofHeaderLines=1").Header.at(0), ascii);
    EXPECT_EQ(ReadSection("HeaderLine0=" + std::string(5000, 'h') + "\r\nNumberofHeaderLines=1").Header.at(0),
              std::string(4096, 'h'));

    // Characters, not bytes: 5000 two-byte characters keep 4096 of them.
    std::string accented;
    for (int i = 0; i < 5000; ++i)
        accented += "\xC3\xA9";
    // Each character here takes two bytes, so 4096 characters are the first 8192 bytes. A cut by
    // bytes would keep only half of them.
    EXPECT_EQ(ReadSection("HeaderLine0=" + accented + "\r\nNumberofHeaderLines=1").Header.at(0),
              accented.substr(0, 2 * 4096));
    EXPECT_EQ(ReadSection("StartpointX=" + accented).StartpointX, accented.substr(0, 2 * 2047));

    // The quotes go first, then the cut.
    EXPECT_EQ(ReadSection("FooterLine0='" + std::string(4097, 'c') + "'\r\nNumberofFooterLines=1").Footer.at(0),
              std::string(4096, 'c'));
}

// `header` is the full list expected. An entry " " stands for a line within the count whose key is
// missing, and "" for a key that is there with an empty value.
struct LinesCase {
    const char* name;
    const char* body;
    Lines header;
};

TEST(ReadingRules, CountAndLineKeys)
{
    const LinesCase cases[] = {
        {"missing key inside the count",
         "NumberofHeaderLines=3\r\nHeaderLine0=a\r\nHeaderLine2=c\r\n",
         {"a", " ", "c"}},
        {"count before its lines is not required",
         "HeaderLine1=b\r\nHeaderLine0=a\r\nNumberofHeaderLines=2\r\n",
         {"a", "b"}},
        {"keys beyond the count are not read", "NumberofHeaderLines=1\r\nHeaderLine0=a\r\nHeaderLine1=b\r\n", {"a"}},
        {"negative count", "NumberofHeaderLines=-1\r\nHeaderLine0=a\r\n", {}},
        {"unreadable count", "NumberofHeaderLines=two\r\nHeaderLine0=a\r\n", {}},
        {"missing count", "HeaderLine0=a\r\n", {}},
        {"zero count", "NumberofHeaderLines=0\r\nHeaderLine0=a\r\n", {}},
        {"hexadecimal count", "numberofheaderlines=$2\r\nheaderline0=a\r\nHEADERLINE1=b\r\n", {"a", "b"}},
        {"empty line", "NumberofHeaderLines=3\r\nHeaderLine0=a\r\nHeaderLine1=\r\nHeaderLine2=c\r\n", {"a", "", "c"}},
        {"blanks trimmed, quotes stripped",
         "NumberofHeaderLines=2\r\nHeaderLine0=  g54  \r\nHeaderLine1='m3'\r\n",
         {"g54", "m3"}},
        {"leading zeros are another key", "NumberofHeaderLines=1\r\nHeaderLine00=a\r\n", {" "}},
        {"footer keys are not header keys", "NumberofHeaderLines=1\r\nFooterLine0=a\r\n", {" "}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSection(c.body).Header, c.header) << c.name;

    // The footer follows the same rules, and its keys leave the header empty.
    const TGCodeInputs footer = ReadSection("NumberofFooterLines=3\r\nFooterLine0=m5\r\nFooterLine2=m30\r\n");
    EXPECT_EQ(footer.Footer, (Lines{"m5", " ", "m30"}));
    EXPECT_TRUE(footer.Header.empty());
}

// The count comes from a file anyone can edit, so it must not decide alone how much memory is
// taken. One count is the largest 32-bit number, the other is just one above the cap.
TEST(ReadingRules, AHugeCountIsCappedAtTheLineLimit)
{
    const TGCodeInputs in = ReadSection("NumberofHeaderLines=2147483647\r\nHeaderLine0=a\r\n"
                                        "NumberofFooterLines=100001\r\n");
    // Must stop the test on failure: front() and back() of an empty list are undefined.
    ASSERT_EQ(in.Header.size(), static_cast<std::size_t>(MaxSettingsLines));
    EXPECT_EQ(in.Header.front(), "a");
    EXPECT_EQ(in.Header.back(), " ");
    EXPECT_EQ(in.Footer.size(), static_cast<std::size_t>(MaxSettingsLines));
}

// `text` is a whole file, section lines included. It and the expected value are std::string, not
// const char*, because one case carries a NUL byte that would end a C string early.
struct FileCase {
    const char* name;
    std::string text;
    std::string startpointX;
};

// Sections of the same name count as one, in which the last key wins. In the rows expecting "0.0",
// the 7 stands where it must not be read: before any section, in another one, or in one whose name
// merely begins alike. "[Other" without its bracket opens no section, so the key after it still
// belongs to the section above.
TEST(ReadingRules, FileStructure)
{
    const FileCase cases[] = {
        {"CR LF", "[Quorvel]\r\nEndpointX=1\r\nStartpointX=5\r\n", "5"},
        {"LF", "[Quorvel]\nEndpointX=1\nStartpointX=5\n", "5"},
        {"lone CR", "[Quorvel]\rEndpointX=1\rStartpointX=5\r", "5"},
        {"no final line end", "[Quorvel]\r\nStartpointX=5", "5"},
        {"byte-order mark", "\xEF\xBB\xBF[Quorvel]\r\nStartpointX=5\r\n", "5"},
        {"section name in another case", "[QUORVEL]\r\nStartpointX=5\r\n", "5"},
        {"blanks around the section name", " \t[ Quorvel ]\t\r\nStartpointX=5\r\n", "5"},
        {"keys before any section", "StartpointX=7\r\n[Quorvel]\r\nEndpointX=1\r\n", "0.0"},
        {"keys of another section", "[Quorvel]\r\nEndpointX=1\r\n[Other]\r\nStartpointX=7\r\n", "0.0"},
        {"another section first", "[Other]\r\nStartpointX=7\r\n[Quorvel]\r\nStartpointX=5\r\n", "5"},
        {"section name that only starts alike", "[Quorvel2]\r\nStartpointX=7\r\n", "0.0"},
        {"unclosed bracket is no section line", "[Quorvel]\r\n[Other\r\nStartpointX=5\r\n", "5"},
        {"a later key wins", "[Quorvel]\r\nStartpointX=5\r\nstartpointx=6\r\n", "6"},
        {"two sections of the name", "[Quorvel]\r\nStartpointX=5\r\n[x]\r\n[quorvel]\r\nStartpointX=6\r\n", "6"},
        {"blank and junk lines", "[Quorvel]\r\n\r\n; note\r\n   \r\nStartpointX=5\r\n", "5"},
        {"NUL bytes are characters", std::string("[Quorvel]\r\nStartpointX=5") + '\0' + "6\r\n",
         std::string("5") + '\0' + "6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSettingsText(c.text).StartpointX, c.startpointX) << c.name;
}

// Extra lines belong to the inputs' section even though the file ends inside [Other], and they win
// over the file's values. Among themselves the later one wins, so StartpointX goes from 5 to 50 to
// 60.
TEST(ReadingRules, ExtraLinesComeAfterTheFile)
{
    const std::string file = "[Quorvel]\r\nStartpointX=5\r\nEndpointX=4\r\n[Other]\r\nFeedrate=9\r\n";
    const TGCodeInputs in =
        ReadSettingsText(file, {"StartpointX=50", " startpointx = '60' ", "RoughingDOC=", "NumberofHeaderLines=1",
                                "HeaderLine0=g54", "Feedrate"});
    EXPECT_EQ(in.StartpointX, "60");
    EXPECT_EQ(in.EndpointX, "4");
    EXPECT_EQ(in.RoughingDOC, "");
    // The extra line "Feedrate" has no "=" and sets nothing, and the 9 belongs to [Other], so the
    // fallback remains.
    EXPECT_EQ(in.Feedrate, "1.0");
    EXPECT_EQ(in.Header, (Lines{"g54"}));
}

// A name counts as known just when the reader would look it up: letter case and outer blanks do
// not matter, but a line index must be plain digits without a leading zero. The highest index is
// 99999, since at most 100000 lines are read.
TEST(SettingsKeys, KnowsTheKeysThatAreRead)
{
    for (const char* key : {"NumberLines", "numberlines", " FinishDOC\t", "NumberofHeaderLines", "NumberofFooterLines",
                            "HeaderLine0", "headerline10", "FooterLine99999"})
        EXPECT_TRUE(IsSettingsKey(key)) << key;
    for (const char* key : {"", "StartX", "Startpoint X", "HeaderLine", "HeaderLine01", "HeaderLine-1", "HeaderLine+1",
                            "HeaderLine1a", "FooterLine100000", "HeaderLine99999999999", "NumberofHeaderLine"})
        EXPECT_FALSE(IsSettingsKey(key)) << key;
}

#ifndef _WIN32
// Windows' paths: SettingsLocationWindowsTest.cpp.
TEST(SettingsPath, DataIniBesideTheExecutable)
{
    // Only the last part of the path is replaced; for a program in the root folder the leading
    // slash must survive.
    EXPECT_EQ(SettingsPathFor("/opt/cylgen/bin/cylgen"), "/opt/cylgen/bin/Data.ini");
    EXPECT_EQ(SettingsPathFor("/cylgen"), "/Data.ini");
    const std::string exe = RunningExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(std::filesystem::path(exe).is_absolute());
    // Compares the files themselves and not the path texts, so a symbolic link or another spelling
    // of the same path still passes. It throws when neither path exists.
    EXPECT_TRUE(std::filesystem::equivalent(exe, CYLGEN_TEST_SETTINGS_PATH)) << exe;
}
#endif

}  // namespace

namespace {

// `body` comes without its section line, which the test adds. `notes` is compared as a list, so
// the order of the notes matters as well as their wording.
struct NotesCase {
    const char* name;
    std::string body;
    std::vector<std::string> extra;  // --set lines
    Lines notes;
};

}  // namespace

// A note is due only for a value that is really used: none for a line beyond the count, nor for a
// cut value that a later key replaces. A count equal to the cap gives none either. A count written
// in hexadecimal is told in decimal, so $7FFFFFFF appears as 2147483647.
TEST(ReadingNotes, EveryCutValueAndCappedCountIsTold)
{
    const std::string section = "[Quorvel]\r\n";
    const NotesCase cases[] = {
        {"a line the window saved", "NumberofHeaderLines=1\r\nHeaderLine0=" + std::string(4096, 'a') + "\r\n", {}, {}},
        {"a header line beyond its box",
         "NumberofHeaderLines=1\r\nHeaderLine0=" + std::string(5000, 'a') + "\r\n",
         {},
         {"HeaderLine0 holds 5000 characters; only its first 4096 are read"}},
        {"an edit text",
         "StartpointX=" + std::string(3000, '5') + "\r\n",
         {},
         {"StartpointX holds 3000 characters; only its first 2047 are read"}},
        {"a line beyond the count is not read",
         "NumberofHeaderLines=1\r\nHeaderLine1=" + std::string(5000, 'a'),
         {},
         {}},
        {"a later key replaces the cut one", "StartpointX=" + std::string(3000, '5') + "\r\nstartpointx=5\r\n", {}, {}},
        {"a --set line",
         "",
         {"EndpointZ=" + std::string(2048, '3')},
         {"EndpointZ holds 2048 characters; only its first 2047 are read"}},
        {"counts above the cap",
         "NumberofHeaderLines=100001\r\nNumberofFooterLines=$7FFFFFFF\r\n",
         {},
         {"NumberofHeaderLines 100001 is above 100000; only 100000 lines are read",
          "NumberofFooterLines 2147483647 is above 100000; only 100000 lines are read"}},
        {"a count at the cap", "NumberofHeaderLines=100000\r\n", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSettings(section + c.body, c.extra).Notes, c.notes) << c.name;

    // Characters are counted, not bytes.
    std::string accented;
    // 4100 characters make 8200 bytes, so a note that counted bytes would name the wrong number.
    for (int i = 0; i < 4100; ++i)
        accented += "\xC3\xA9";
    EXPECT_EQ(ReadSettings(section + "NumberofFooterLines=1\r\nFooterLine0=" + accented).Notes,
              (Lines{"FooterLine0 holds 4100 characters; only its first 4096 are read"}));
}
