// cylgen-cli reading what a user types or a settings file holds: minus signs outside ASCII, characters the
// number reading drops, block numbers that wrap around, values and line counts beyond the reading limits.
// The real executable, with a settings file of the test's own in each of the encodings the reader knows.
#include "tests/cli/CliRun.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace cylgen::test;

// A UTF-8 text (ASCII and two-byte characters as the test uses them, U+2212 too) as UTF-16 LE with its mark.
std::string Utf16Le(const std::string& utf8)
{
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        unsigned c = b;
        if (b >= 0xE0) {
            c = ((b & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
            i += 3;
        } else if (b >= 0xC0) {
            c = ((b & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            i += 2;
        } else {
            ++i;
        }
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

const std::string Minus = "\xE2\x88\x92", FullwidthMinus = "\xEF\xBC\x8D", EnDash = "\xE2\x80\x93";

TEST(CliInputs, MinusSignsOutsideAsciiReadAsMinusInEveryEncoding)
{
    const TempDir dir;
    WriteBytes(dir / "ascii.ini", WorkedExampleSection());
    const CliRun ascii = Cli({"--settings", dir / "ascii.ini"});
    ASSERT_EQ(ascii.exit, 0) << ascii.err;
    ASSERT_NE(ascii.out.find("N20 (End Point X48.0000 Z-30.0000)\r\n"), std::string::npos);

    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> sets;
    };
    const auto withEndZ = [](const std::string& text) {
        std::string s = WorkedExampleSection();
        s.replace(s.find("EndpointZ=-30"), 13, "EndpointZ=" + text);
        return s;
    };
    const Case cases[] = {
        {"U+2212 in a UTF-8 file", withEndZ(Minus + "30"), {}},
        {"U+FF0D in a UTF-8 file", withEndZ(FullwidthMinus + "30"), {}},
        {"U+2212 in a UTF-16 file", Utf16Le(withEndZ(Minus + "30")), {}},
        {"U+2212 in a UTF-8 file with its mark", "\xEF\xBB\xBF" + withEndZ(Minus + "30"), {}},
        {"U+2212 given with --set", WorkedExampleSection(), {"--set", "EndpointZ=" + Minus + "30"}},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / "Data.ini", c.file);
        std::vector<std::string> args = {"--settings", dir / "Data.ini"};
        args.insert(args.end(), c.sets.begin(), c.sets.end());
        const CliRun run = Cli(args);
        EXPECT_EQ(run.exit, 0) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_EQ(run.out, ascii.out) << c.name;  // Z-30.0000, and not "(Cutting towards tailstock)"
    }
}

TEST(CliInputs, OtherDroppedCharactersAreWarnedAboutAndReadAsBefore)
{
    const TempDir dir;
    struct Case {
        const char* name;
        std::string endZ;  // the value's bytes in the file
    };
    const Case cases[] = {
        {"an en dash in UTF-8", EnDash + "30"},
        {"an en dash in the Windows code page", "\x96"
                                                "30"},
        {"an em dash in UTF-8", "\xE2\x80\x94"
                                "30"},
    };
    for (const auto& c : cases) {
        std::string file = WorkedExampleSection();
        file.replace(file.find("EndpointZ=-30"), 13, "EndpointZ=" + c.endZ);
        WriteBytes(dir / "Data.ini", file);
        const CliRun run = Cli({"--settings", dir / "Data.ini"});
        EXPECT_EQ(run.exit, 0) << c.name;
        // The text as read (a Windows code page byte as its character), and what it becomes.
        const std::string shown = c.endZ == "\x96"
                                            "30"
                                      ? EnDash + "30"
                                      : c.endZ;
        EXPECT_EQ(run.err, "cylgen-cli: warning: EndpointZ \"" + shown + "\" is read as 30\n") << c.name;
        EXPECT_NE(run.out.find("N20 (End Point X48.0000 Z30.0000)\r\n"), std::string::npos) << c.name;
    }
    // ASCII texts the filter reads leniently stay as they were: no word about them.
    WriteBytes(dir / "Data.ini", WorkedExampleSection("EndpointX=48mm\r\n"));
    const CliRun plain = Cli({"--settings", dir / "Data.ini"});
    EXPECT_EQ(plain.exit, 0);
    EXPECT_EQ(plain.err, "");
}

TEST(CliInputs, WrappingBlockNumbersAreWarnedAboutAndWrittenAsBefore)
{
    const TempDir dir;
    WriteBytes(dir / "Data.ini", WorkedExampleSection());
    const CliRun run = Cli({"--settings", dir / "Data.ini", "--set", "LineNumberIncrement=1000000000"});
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(run.err, "cylgen-cli: warning: LineNumberIncrement \"1000000000\" takes the block numbers past "
                       "2147483647; they wrap around from line 3 on (N-1294967296)\n");
    EXPECT_EQ(run.out.substr(0, run.out.find("(Depth")),
              "N1000000000 (Start Point X50.0000 Z0.0000)\r\nN2000000000 (End Point X48.0000 Z-30.0000)\r\n"
              "N-1294967296 (Clearances X1.00 Z1.00)\r\nN-294967296 ");
    // Without block numbers there is nothing to wrap.
    const CliRun unnumbered =
        Cli({"--settings", dir / "Data.ini", "--set", "LineNumberIncrement=1000000000", "--set", "NumberLines=0"});
    EXPECT_EQ(unnumbered.exit, 0);
    EXPECT_EQ(unnumbered.err, "");
}

TEST(CliInputs, LongHeaderLinesAreReadWholeAndCutsAreWarnedAbout)
{
    const TempDir dir;
    // A line as long as the window's box holds comes back whole, without a word.
    const std::string boxLine(4096, 'g');
    WriteBytes(dir / "Data.ini", WorkedExampleSection("NumberofHeaderLines=1\r\nHeaderLine0=" + boxLine + "\r\n"));
    const CliRun whole = Cli({"--settings", dir / "Data.ini"});
    EXPECT_EQ(whole.exit, 0);
    EXPECT_EQ(whole.err, "");
    EXPECT_NE(whole.out.find("N60 " + std::string(4096, 'G') + "\r\n"), std::string::npos);

    // Longer, by hand: cut to the box's 4096 characters, and said so; a count above the cap the same.
    WriteBytes(dir / "Data.ini", WorkedExampleSection("NumberofHeaderLines=1\r\nHeaderLine0=" + std::string(5000, 'g') +
                                                      "\r\nNumberofFooterLines=100001\r\n"));
    const CliRun cut = Cli({"--settings", dir / "Data.ini"});
    EXPECT_EQ(cut.exit, 0);
    EXPECT_EQ(cut.err, "cylgen-cli: warning: HeaderLine0 holds 5000 characters; only its first 4096 are read\n"
                       "cylgen-cli: warning: NumberofFooterLines 100001 is above 100000; only 100000 lines are read\n");
    EXPECT_NE(cut.out.find("N60 " + std::string(4096, 'G') + "\r\n"), std::string::npos);

    // --write-settings keeps what was read: the 4096 characters read back whole.
    WriteBytes(dir / "Data.ini", WorkedExampleSection("NumberofHeaderLines=1\r\nHeaderLine0=" + boxLine + "\r\n"));
    const CliRun saved = Cli({"--settings", dir / "Data.ini", "--write-settings", dir / "Data.ini"});
    EXPECT_EQ(saved.exit, 0);
    EXPECT_NE(ReadBytes(dir / "Data.ini").find("HeaderLine0=" + boxLine + "\r\n"), std::string::npos);
}

}  // namespace
