// Proof of the controller check against a real controller's interpreter: programs generated from a wide,
// seeded spread of inputs (with header and footer lines that trip each rule) and hand edits of generated
// programs (a line deleted, a line inserted, a word changed) are checked and run through rs274. For every
// program the verdict "the controller refuses this" must be rs274's, and where rs274 refuses, the check must
// name the line it stopped at. Programs rs274 runs but the check warns about are counted and listed.
//
// The programs are split into shards, one CTest test each, so that CTest runs them side by side.
#include "generator/GCode.h"
#include "tests/common/Checked.h"
#include "tests/common/ListSink.h"
#include "tests/common/Rs274Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace cylgen {
namespace {

using namespace test;

constexpr int kShards = 8;
constexpr int kProgramsPerShard = 150;
constexpr std::size_t kSideBySide = 12;

// A deterministic choice: the generator's raw output, reduced without the library's distributions, so the
// corpus is the same on every standard library.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
    bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }
    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N])
    {
        return items[Below(N)];
    }
    template <typename T>
    const T& Pick(const std::vector<T>& items)
    {
        return items[Below(items.size())];
    }

private:
    std::mt19937_64 engine_;
};

// Header and footer lines, most of them as a user might type them; many trip one rule.
const char* const kFreeLines[] = {
    "",
    "g54",
    "m03 s800",
    "s800 m3",
    "t1 m6",
    "T1",
    "m8",
    "m5",
    "g0 x60 z20",
    "(tool 1: turning)",
    "n5 g54",
    "\xC3\xBC"
    "ber",
    "x1,5",
    "\x01",
    "\tm3 s500",
    "G12",
    "M100",
    "M200",
    "g0 g1",
    "F-1",
    "F0",
    "F100",
    "S0",
    "S-5",
    "G4",
    "G4 P1",
    "G96 S200",
    "G96",
    "G97",
    "G20",
    "G21",
    "%",
    "(unclosed",
    "(a (nested) comment)",
    "m30",
    "m2",
    "g80",
    "G93",
    "g94",
    "g95",
    "x10 z5",
    "e5",
    "p1",
    "q1",
    "r1",
    "y0",
    "u1",
    "G53 G0 X70",
    "G28",
    "G92 X0",
    "G92",
    "G90 G91",
    "m3 m4",
    "m7 m8",
    "m8 m9",
    "G7 G8",
    "m3.5",
    "t-1",
    "t1.5",
    "g-1",
    "g100",
    "g1.5",
    "f1e3",
    "s1E3",
    "x",
    "f",
    "m0",
    "m1",
    "; a remark",
    "/m8",
    "G18",
    "G40",
    "G49",
    "G64 P0.01",
    "G61",
    "G17",
    "M48",
    "m9",
    "M6",
    "G0 X50 Z10 F-2",
    "G1 Z-1",
    "X1 N5",
    "\x7f",
    "\x0c",
    "x1 x2",
    "g0 x1e2",
    "#1=5",
    "m99",
    "m60",
    "g10",
    "M61",
    "M61 Q1",
    "G43",
    "G98",
    "G38.2",
    "(a;b)",
    "a1",
    ")",
    "(MSG, hello)",
    "[1]",
};

const char* const kIncrements[] = {"1", "10", "5", "2147483647", "1073741824", "214748365", "abc", "-5", "0x10"};
const char* const kFeeds[] = {"0.15", "120", "1", "0", "-2", "0.0001", "-0", "1e17", "1e18", "abc", ""};
const char* const kValues[] = {"50", "48", "20", "22", "0", "-30", "30", "1.5", "-0.5", "100", "12.34567", "1e16"};

std::string LongLine(std::size_t bytes)
{
    std::string s = "(";
    while (s.size() + 1 < bytes)
        s += 'x';
    return s + ")";
}

TGCodeInputs RandomInputs(Dice& d)
{
    TGCodeInputs in;
    in.NumberLines = d.Chance(50);
    in.LineNumberIncrement = d.Pick(kIncrements);
    in.Units = static_cast<int>(d.Below(2));
    in.MeasurementMode = static_cast<int>(d.Below(2));
    in.FeedRateMode = d.Chance(30) ? 1 : 0;
    in.Waypoint = d.Chance(30);
    in.WaypointX = d.Pick(kValues);
    in.WaypointZ = d.Pick(kValues);
    if (d.Chance(8)) {
        // Huge values: no pass, and numbers of 18 digits or in exponent form.
        const char* huge = d.Chance(50) ? "1e17" : (d.Chance(50) ? "1e18" : "1.5e20");
        in.StartpointX = in.EndpointX = huge;
        in.StartpointZ = "0";
        in.EndpointZ = d.Pick(kValues);
    } else {
        in.StartpointX = d.Pick(kValues);
        in.EndpointX = d.Pick(kValues);
        in.StartpointZ = d.Pick(kValues);
        in.EndpointZ = d.Pick(kValues);
    }
    in.ClearanceX = d.Chance(80) ? "1" : d.Pick(kValues);
    in.ClearanceZ = d.Chance(80) ? "1" : d.Pick(kValues);
    in.Feedrate = d.Pick(kFeeds);
    in.RoughingDOC = d.Chance(70) ? "5" : "20";  // few passes: every program stays small
    in.FinishDOC = d.Chance(70) ? "0.05" : "0";

    // The header usually starts the spindle; the footer usually ends the program.
    const auto freeLines = [&](std::vector<std::string>& lines, const char* usual, int usualChance) {
        if (d.Chance(usualChance))
            lines.push_back(usual);
        const std::size_t extra = d.Chance(65) ? 0 : 1 + d.Below(2);
        for (std::size_t k = 0; k < extra; ++k) {
            if (d.Chance(3))
                lines.push_back(LongLine(245 + d.Below(15)));
            else
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(d.Below(lines.size() + 1)),
                             d.Pick(kFreeLines));
        }
    };
    freeLines(in.Header, "s800 m3", 60);
    freeLines(in.Footer, d.Chance(50) ? "m30" : "m5 m30", 85);
    return in;
}

// Hand edits of a program's lines.
const char* const kWords[] = {"0", "-1", "1,5", "1E18", "", "12.5.1", "99999999999", "-0", "5", "0.1", "-2"};
// No T: which tools exist is the machine's tool table, which the check cannot know (the test's holds T1).
const char* const kLetters[] = {"G", "M", "F", "S", "X", "Z", "N", "U", "E", "P", "R", "%", ","};

void EditLines(Dice& d, std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    const std::size_t at = d.Below(lines.size());
    switch (d.Below(4)) {
    case 0: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); return;
    case 1: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), d.Pick(kFreeLines)); return;
    default: {
        // A word changed: its number, or its letter.
        std::string& line = lines[at];
        std::vector<std::size_t> letters;
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (line[k] == '(')
                break;
            if (line[k] >= 'A' && line[k] <= 'Z')
                letters.push_back(k);
        }
        if (letters.empty()) {
            line += d.Pick(kLetters);
            line += d.Pick(kWords);
            return;
        }
        const std::size_t k = d.Pick(letters);
        if (d.Chance(50)) {
            line.replace(k, 1, d.Pick(kLetters));
            return;
        }
        std::size_t end = k + 1;
        while (end < line.size() && line[end] != ' ')
            ++end;
        line.replace(k + 1, end - k - 1, d.Pick(kWords));
        return;
    }
    }
}

struct Program {
    std::string Name;
    std::string Text;
};

Program MakeProgram(int index)
{
    Dice d(0xC0FFEEu + static_cast<std::uint64_t>(index) * 7919u);
    TGCodeInputs in = RandomInputs(d);
    const bool edit = d.Chance(35);
    if (edit) {
        // Hand edits start from a program that runs more often than not.
        in.Footer = {"m30"};
        in.Header = {"s800 m3"};
        in.LineNumberIncrement = "10";
        in.Feedrate = "120";
    }
    TStringListSink sink;
    try {
        GenerateGCode(in, sink, U'.');
    } catch (const std::exception&) {
        // A zero roughing depth cannot come from these inputs; any other failure leaves the partial program,
        // which is a program text like any other.
    }
    std::vector<std::string> lines = sink.Lines;
    if (edit) {
        const std::size_t edits = 1 + d.Below(2);
        for (std::size_t k = 0; k < edits; ++k)
            EditLines(d, lines);
    }
    Program p;
    p.Name = "program " + std::to_string(index) + (edit ? " (edited)" : "");
    for (const auto& line : lines)
        p.Text += line + "\r\n";
    return p;
}

std::vector<std::string> SplitAtLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos)
            lf = text.size();
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

// A line as the interpreter prints it after an error: without control characters, without trailing blanks.
std::string Printed(const std::string& line)
{
    std::string s;
    for (char c : line) {
        if (c == '\0')
            break;
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F)
            s += c;
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

bool SameLineText(const std::string& printed, const std::string& line)
{
    const std::string a = Printed(printed), b = Printed(line);
    if (a == b)
        return true;
    // A line too long is printed as far as the interpreter read it.
    return a.size() >= 200 && b.compare(0, a.size(), a) == 0;
}

// The program's first lines and M30: whether the interpreter runs them without an error.
bool PrefixRuns(const std::vector<std::string>& lines, std::size_t count)
{
    std::string text;
    for (std::size_t k = 0; k < count; ++k)
        text += lines[k] + "\n";
    text += "M30\n";
    return RunRs274Text(text).Status == 0;
}

class ControllerAgreement : public ::testing::TestWithParam<int> {};

TEST_P(ControllerAgreement, VerdictAndLineAreTheInterpretersOwn)
{
    ASSERT_TRUE(Rs274Available()) << kRs274 << " is missing: install the Debian package linuxcnc-uspace";
    const int shard = GetParam();
    int agree = 0, refused = 0, warned = 0;
    // The interpreter runs a few programs side by side: most of its time is spent starting up.
    std::vector<Program> programs;
    std::vector<RunResult> runs;
    for (int index = shard * kProgramsPerShard; index < (shard + 1) * kProgramsPerShard; ++index)
        programs.push_back(MakeProgram(index));
    for (std::size_t from = 0; from < programs.size(); from += kSideBySide) {
        std::vector<std::unique_ptr<Rs274Job>> jobs;
        for (std::size_t k = from; k < programs.size() && k < from + kSideBySide; ++k)
            jobs.push_back(std::make_unique<Rs274Job>(programs[k].Text));
        for (auto& job : jobs)
            runs.push_back(job->Finish());
    }
    for (std::size_t k = 0; k < programs.size(); ++k) {
        const Program& p = programs[k];
        const RunResult& run = runs[k];
        const ControllerVerdict report = ControllerCheck(p.Text);
        SCOPED_TRACE(p.Name + ":\n" + p.Text);
        ASSERT_TRUE(run.Status == 0 || run.Status == 1) << "rs274 ended with " << run.Status;
        const bool rsRefused = run.Status != 0;
        if (rsRefused != report.Refused()) {
            ADD_FAILURE() << "rs274 " << (rsRefused ? "refuses" : "runs") << " it, the check says "
                          << (report.Refused() ? "refused at line " + std::to_string(report.FirstRefusedLine + 1)
                                               : "it runs")
                          << (run.Errors.empty() ? "" : "; rs274: " + run.Errors[0]);
            continue;
        }
        if (rsRefused) {
            ++refused;
            ASSERT_GE(run.Errors.size(), 1u);
            const std::vector<std::string> lines = SplitAtLf(p.Text);
            const auto line = static_cast<std::size_t>(report.FirstRefusedLine);
            const std::string printed = run.Errors.size() >= 2 ? run.Errors[1] : "";
            bool same = line < lines.size() ? SameLineText(printed, lines[line]) : printed.empty();
            if (same && run.Errors[0].starts_with("File ended with")) {
                same = line + 1 >= lines.size();  // the interpreter read the whole file
            } else if (same) {
                std::size_t twins = 0;
                for (const auto& l : lines)
                    twins += SameLineText(printed, l) ? 1 : 0;
                if (twins > 1)
                    same = PrefixRuns(lines, line) && !PrefixRuns(lines, line + 1);
            }
            if (!same) {
                ADD_FAILURE() << "rs274 stops at \"" << printed << "\" (" << run.Errors[0] << "), the check at line "
                              << line + 1;
                continue;
            }
        } else if (!report.Findings.empty()) {
            ++warned;
            std::cout << "runs, with warnings: " << p.Name << ": " << DescribeFinding(report.Findings.front()) << "\n";
        }
        ++agree;
    }
    std::cout << "shard " << shard << ": " << kProgramsPerShard << " programs, " << agree << " agree (" << refused
              << " refused by both), " << warned << " run with warnings\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, ControllerAgreement, ::testing::Range(0, kShards));

}  // namespace
}  // namespace cylgen
