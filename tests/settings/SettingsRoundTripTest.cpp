// Save then load gives the same inputs, up to the reading rules' own trimming, quote stripping and cut.
#include "base/Utf8.h"
#include "generator/TextLines.h"
#include "settings/Settings.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace cylgen;

namespace {

using Lines = std::vector<std::string>;

struct RoundTripCase {
    const char* name;
    std::string saved;                                     // as the box holds it
    std::string loaded;                                    // what comes back
    std::optional<std::string> lineLoaded = std::nullopt;  // what comes back as a header or footer line, when other
};

const RoundTripCase Tricky[] = {
    {"plain", "g54", "g54"},
    {"empty", "", ""},
    {"blanks around", "  m3 s800\t ", "m3 s800"},
    {"only blanks", "   ", ""},
    {"single quotes", "'word'", "word"},
    {"double quotes with blanks inside", "\" a b \"", " a b "},
    {"quotes inside blanks", "  'x'  ", "x"},
    {"lone quote", "'", "'"},
    {"unmatched quotes", "'a\"", "'a\""},
    {"equals signs", "a=b=c", "a=b=c"},
    {"starts with equals", "=", "="},
    {"looks like a section", "[Quorvel]", "[Quorvel]"},
    {"looks like a key", "StartpointX=99", "StartpointX=99"},
    {"semicolon", "; not a comment", "; not a comment"},
    {"non-ASCII", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"},
    // An edit box's text is read up to 2047 characters, a header or footer line as far as its box holds it.
    {"long", std::string(2047, 'x') + "yz", std::string(2047, 'x'), std::string(2047, 'x') + "yz"},
    {"as long as a box line", std::string(4096, 'w'), std::string(2047, 'w'), std::string(4096, 'w')},
    {"hash and percent", "(#1 = 5%)", "(#1 = 5%)"},
};

TEST(RoundTrip, TrickyLinesThroughTheFile)
{
    TempDir dir;
    for (const auto& c : Tricky) {
        TGCodeInputs in;
        in.StartpointX = c.saved;
        in.FinishDOC = c.saved;
        in.Header = {c.saved, "keep"};
        in.Footer = {"keep", c.saved, c.saved};
        SaveSettings(dir / "Data.ini", in);
        const TGCodeInputs back = LoadSettings(dir / "Data.ini");
        EXPECT_EQ(back.StartpointX, c.loaded) << c.name;
        EXPECT_EQ(back.FinishDOC, c.loaded) << c.name;
        const std::string line = c.lineLoaded.value_or(c.loaded);
        EXPECT_EQ(back.Header, (Lines{line, "keep"})) << c.name;
        EXPECT_EQ(back.Footer, (Lines{"keep", line, line})) << c.name;
        // Everything else is untouched by the tricky text.
        EXPECT_EQ(back.EndpointX, "0.0") << c.name;
        EXPECT_EQ(back.RoughingDOC, "0.5") << c.name;
    }
}

// ---- Property: random inputs, random surroundings ----

// Pieces that exercise every reading rule when strung together.
const std::vector<std::string> Pieces = {
    "a",
    "Z",
    "0",
    "5",
    ".",
    ",",
    "-",
    " ",
    "  ",
    "\t",
    "'",
    "\"",
    "=",
    "[",
    "]",
    ";",
    "\r",
    "\n",
    "\r\n",
    "\xC3\xA9",
    "\xE2\x82\xAC",
    "\xF0\x9F\x98\x80",
    "\xFF",
    "\xC3",
    "\xED\xA0\x80",
    "$",
    "x",
    "Quorvel",
    "HeaderLine0=",
    "[Quorvel]",
    std::string(1, '\0'),
    "\xE2\x80\xA8",
    "\xE2\x80\xA9",
};

std::string RandomText(std::mt19937& rng, int maxPieces)
{
    std::uniform_int_distribution<int> count(0, maxPieces);
    std::uniform_int_distribution<std::size_t> piece(0, Pieces.size() - 1);
    std::string s;
    for (int n = count(rng); n > 0; --n)
        s += Pieces[piece(rng)];
    // Now and then a value beyond the cut.
    if (std::uniform_int_distribution<int>(0, 40)(rng) == 0)
        s += std::string(2100, 'L');
    return s;
}

Lines RandomLines(std::mt19937& rng)
{
    Lines lines(std::uniform_int_distribution<std::size_t>(0, 6)(rng));
    for (auto& line : lines)
        line = RandomText(rng, 6);
    return lines;
}

TGCodeInputs RandomInputs(std::mt19937& rng)
{
    std::uniform_int_distribution<int> flag(0, 1), index(-3, 3);
    TGCodeInputs in;
    in.NumberLines = flag(rng);
    in.Waypoint = flag(rng);
    in.Units = index(rng);
    in.MeasurementMode = index(rng);
    in.FeedRateMode = index(rng);
    for (std::string* text :
         {&in.LineNumberIncrement, &in.WaypointX, &in.WaypointZ, &in.StartpointX, &in.StartpointZ, &in.EndpointX,
          &in.EndpointZ, &in.ClearanceX, &in.ClearanceZ, &in.Feedrate, &in.RoughingDOC, &in.FinishDOC})
        *text = RandomText(rng, 8);
    in.Header = RandomLines(rng);
    in.Footer = RandomLines(rng);
    return in;
}

// What the reading rules make of one value written as it stands.
std::string AsRead(std::string v, std::size_t limit = MaxValueChars)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.erase(0, 1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.pop_back();
    if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v.substr(0, Utf8PrefixBytes(v, limit));
}

std::string ExpectedText(const std::string& saved)
{
    const std::string valid = ToValidUtf8(saved);
    return AsRead(valid.substr(0, valid.find_first_of("\r\n")));
}

Lines ExpectedLines(const Lines& saved)
{
    std::string box;
    for (const auto& line : saved)
        box += ToValidUtf8(line) + "\n";
    Lines out;
    for (const auto& line : SplitBoxLines(box))
        out.push_back(AsRead(line, MaxBoxLineChars));
    return out;
}

TGCodeInputs Expected(const TGCodeInputs& saved)
{
    TGCodeInputs e = saved;
    e.Units = std::clamp(saved.Units, -1, 1);
    e.MeasurementMode = std::clamp(saved.MeasurementMode, -1, 1);
    e.FeedRateMode = std::clamp(saved.FeedRateMode, -1, 1);
    for (std::string* text :
         {&e.LineNumberIncrement, &e.WaypointX, &e.WaypointZ, &e.StartpointX, &e.StartpointZ, &e.EndpointX,
          &e.EndpointZ, &e.ClearanceX, &e.ClearanceZ, &e.Feedrate, &e.RoughingDOC, &e.FinishDOC})
        *text = ExpectedText(*text);
    e.Header = ExpectedLines(saved.Header);
    e.Footer = ExpectedLines(saved.Footer);
    return e;
}

// A file around our section: other sections (kept) and an old section of ours (dropped).
struct Surroundings {
    std::string file;  // what the file holds before the save
    std::string kept;  // what a save must keep of it
};

Surroundings RandomSurroundings(std::mt19937& rng)
{
    Surroundings s;
    std::uniform_int_distribution<int> pick(0, 3);
    for (int n = std::uniform_int_distribution<int>(0, 4)(rng); n > 0; --n) {
        switch (pick(rng)) {
        case 0: {
            std::string other = "[Other" + std::to_string(n) + "]\r\nStartpointX=" + std::to_string(n) + "\n";
            s.file += other;
            s.kept += other;
            break;
        }
        case 1: s.file += "[quorVEL]\r\nStartpointX=777\r\nNumberofHeaderLines=9\r\n"; break;
        case 2:
            if (s.file.empty()) {
                s.file += "loose line before any section\r\n";
                s.kept += "loose line before any section\r\n";
            }
            break;
        default:
            s.file += "[Tail]\nx=\xFF\n";  // LF endings and a foreign byte, kept as they are
            s.kept += "[Tail]\nx=\xFF\n";
            break;
        }
    }
    if (pick(rng) == 0) {
        // A last line without line end: the save ends it before its own section.
        s.file += "[End]\r\nlast=1";
        s.kept += "[End]\r\nlast=1\r\n";
    }
    return s;
}

TEST(RoundTrip, PropertyRandomInputsInRandomFiles)
{
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        std::mt19937 rng(seed);
        const TGCodeInputs in = RandomInputs(rng);
        const Surroundings around = RandomSurroundings(rng);
        const std::string text = RewriteSettingsText(around.file, in);
        ASSERT_EQ(text.substr(0, around.kept.size()), around.kept) << "seed " << seed;
        ASSERT_EQ(text.compare(around.kept.size(), 11, "[Quorvel]\r\n"), 0) << "seed " << seed;
        ASSERT_EQ(ReadSettingsText(text), Expected(in)) << "seed " << seed;
    }
}

TEST(RoundTrip, PropertyThroughRealFiles)
{
    TempDir dir;
    for (unsigned seed = 5001; seed <= 5100; ++seed) {
        std::mt19937 rng(seed);
        const TGCodeInputs in = RandomInputs(rng);
        SaveSettings(dir / "Data.ini", in);
        ASSERT_EQ(LoadSettings(dir / "Data.ini"), Expected(in)) << "seed " << seed;
        // Inputs as loaded are a fixed point as far as the lines go: a second save keeps their number.
        const TGCodeInputs once = LoadSettings(dir / "Data.ini");
        SaveSettings(dir / "Data.ini", once);
        const TGCodeInputs twice = LoadSettings(dir / "Data.ini");
        ASSERT_EQ(twice.Header.size(), once.Header.size()) << "seed " << seed;
        ASSERT_EQ(twice.Footer.size(), once.Footer.size()) << "seed " << seed;
    }
}

}  // namespace
