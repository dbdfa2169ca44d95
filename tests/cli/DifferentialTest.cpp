// The differential proof of the check against rs274 (Differential.h): whenever rs274's own moves cut the stock
// wrongly, `cylgen-cli --check-file` must not call the program clean.
//   - Fixtures: the cases of hand-edited programs that once passed as clean, each a small program whose rs274
//     verdict is checked here, so that the material model is seen to call them what they are.
//   - The seeded run: every controller, every form it reads, programs with a dangerous change and without one;
//     no dangerous program called clean. Safe programs called unclean are reported by form, not asserted: a
//     form that decides where the tool goes without being followed is rightly "not checked".
// The environment variable CYLGEN_CLI runs it against another build's cylgen-cli; CYLGEN_DIFF_SEED changes the
// seed, CYLGEN_DIFF_DETAILS how many misses are shown with their whole program (20, the smallest first).
#include "tests/cli/Differential.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cylgen::test::differential {
namespace {

// Two programs at a time: the machine is shared.
constexpr std::size_t kWorkers = 2;

// A small turning job, X50 to X48 over Z0 to Z-30 in millimetres, diameter, 0.15 mm per revolution: one
// roughing pass and the finishing cut, as cylgen writes them.
const char* const kLinuxCnc = "(Start Point X50.0000 Z0.0000)\n"
                              "(End Point X48.0000 Z-30.0000)\n"
                              "(Clearances X1.00 Z1.00)\n"
                              "(Depth of Cut    Roughing:1.00    Finish:0.05)\n"
                              "(Header)\n"
                              "S800 M3\n"
                              "(Set Absolute Units, Set Units, Set Diameter/Radius Mode, Set Feedrate Mode)\n"
                              "G90 G21 G7 G95 \n"
                              "(Rapid Move to start point + X Clearance + Z Clearance)\n"
                              "G00 X51.0000 Z1.0000\n"
                              "F0.15\n"
                              "(Roughing Loop 1 )\n"
                              "G00 X49.0000 Z1.0000\n"
                              "G01 X49.0000 Z-29.9500\n"
                              "G00 X50.0000 Z-28.9500\n"
                              "G00 X50.0000 Z1.0000\n"
                              "(Finishing Cut)\n"
                              "G00 X48.0000 Z1.0000\n"
                              "G01 X48.0000 Z-30.0000\n"
                              "G01 X51.0000 Z-30.0000\n"
                              "G00 X51.0000 Z1.0000\n"
                              "(Footer)\n"
                              "M5\n"
                              "M30\n";

// The same job in radius mode.
const char* const kLinuxCncRadius = "(Start Point X25.0000 Z0.0000)\n"
                                    "(End Point X24.0000 Z-30.0000)\n"
                                    "(Clearances X0.50 Z1.00)\n"
                                    "(Depth of Cut    Roughing:0.50    Finish:0.03)\n"
                                    "(Header)\n"
                                    "S800 M3\n"
                                    "(Set Absolute Units, Set Units, Set Diameter/Radius Mode, Set Feedrate Mode)\n"
                                    "G90 G21 G8 G95 \n"
                                    "(Rapid Move to start point + X Clearance + Z Clearance)\n"
                                    "G00 X25.5000 Z1.0000\n"
                                    "F0.15\n"
                                    "(Roughing Loop 1 )\n"
                                    "G00 X24.5000 Z1.0000\n"
                                    "G01 X24.5000 Z-29.9700\n"
                                    "G00 X25.0000 Z-28.9700\n"
                                    "G00 X25.0000 Z1.0000\n"
                                    "(Finishing Cut)\n"
                                    "G00 X24.0000 Z1.0000\n"
                                    "G01 X24.0000 Z-30.0000\n"
                                    "G01 X25.5000 Z-30.0000\n"
                                    "G00 X25.5000 Z1.0000\n"
                                    "(Footer)\n"
                                    "M5\n"
                                    "M30\n";

// A turning job in inches, X2 to X1.9 over Z0 to Z-1.2, 0.006 in a revolution.
const char* const kLinuxCncInch = "(Start Point X2.0000 Z0.0000)\n"
                                  "(End Point X1.9000 Z-1.2000)\n"
                                  "(Clearances X0.04 Z0.04)\n"
                                  "(Depth of Cut    Roughing:0.04    Finish:0.002)\n"
                                  "(Header)\n"
                                  "S800 M3\n"
                                  "(Set Absolute Units, Set Units, Set Diameter/Radius Mode, Set Feedrate Mode)\n"
                                  "G90 G20 G7 G95 \n"
                                  "(Rapid Move to start point + X Clearance + Z Clearance)\n"
                                  "G00 X2.0400 Z0.0400\n"
                                  "F0.006\n"
                                  "(Roughing Loop 1 )\n"
                                  "G00 X1.9600 Z0.0400\n"
                                  "G01 X1.9600 Z-1.1980\n"
                                  "G00 X2.0000 Z-1.1580\n"
                                  "G00 X2.0000 Z0.0400\n"
                                  "(Finishing Cut)\n"
                                  "G00 X1.9000 Z0.0400\n"
                                  "G01 X1.9000 Z-1.2000\n"
                                  "G01 X2.0400 Z-1.2000\n"
                                  "G00 X2.0400 Z0.0400\n"
                                  "(Footer)\n"
                                  "M5\n"
                                  "M30\n";

// The diameter job for a Fanuc-style lathe.
const char* const kFanuc = "%\n"
                           "(Start Point X50.000 Z0.000)\n"
                           "(End Point X48.000 Z-30.000)\n"
                           "(Clearances X1.00 Z1.00)\n"
                           "(Depth of Cut    Roughing:1.00    Finish:0.05)\n"
                           "(Header)\n"
                           "T0101\n"
                           "G97 S800 M3\n"
                           "(Set Plane, Set Units, Set Feedrate Mode)\n"
                           "G18 G21 G99\n"
                           "(Rapid Move to start point + X Clearance + Z Clearance)\n"
                           "G00 X51.000 Z1.000\n"
                           "F0.15\n"
                           "(Roughing Loop 1 )\n"
                           "G00 X49.000 Z1.000\n"
                           "G01 X49.000 Z-29.950\n"
                           "G00 X50.000 Z-28.950\n"
                           "G00 X50.000 Z1.000\n"
                           "(Finishing Cut)\n"
                           "G00 X48.000 Z1.000\n"
                           "G01 X48.000 Z-30.000\n"
                           "G01 X51.000 Z-30.000\n"
                           "G00 X51.000 Z1.000\n"
                           "(Footer)\n"
                           "M5\n"
                           "M30\n"
                           "%\n";

// One replacement in a base program. Edited looks for whole lines only, so an edit cannot match
// the middle of a longer line.
struct Edit {
    // Compared byte for byte, blanks included: the set-up line of the radius job is found only
    // with its trailing blank, "G90 G21 G8 G95 ". The text may span several lines, which is how a
    // later occurrence is reached: "G00 X2.0400 Z0.0400" stands twice in the inch job, and with
    // "(Footer)" as a second line only the last one matches.
    const char* Line;  // whole lines of the base program, their first occurrence
    // Given without its last line end, which Edited adds. A line end inside it makes extra lines,
    // so an edit that only inserts something repeats the old line first and puts the new one after
    // it.
    const char* With;  // the lines that take its place
};

// A hand-edited program together with the verdict rs274 has to reach on it. The profile decides
// two things: the name passed to --controller, and whether the text is translated by
// FanucToLinuxCnc before rs274 runs it.
struct Fixture {
    const char* Name;
    Profile P;
    // Has to be one of the program constants above, not a copy of its text: FixtureStock
    // recognises the job by comparing this pointer.
    const char* Base;
    // Applied in order, each to the text the earlier ones left, so an edit can also match lines
    // that an earlier edit put in.
    std::vector<Edit> Edits;
    // When true, cylgen-cli must not end with 0 on the program. When false, rs274 must find the
    // program sound, and what cylgen-cli says of it is only printed.
    bool Dangerous;  // rs274's verdict
};

// Builds the fixture's program from its base: the edits are made on text with bare LF line ends,
// as the constants hold it, and the line ends are converted last. Throws std::logic_error when an
// edit finds no line, so that a changed base program cannot leave a fixture silently unedited.
std::string Edited(const Fixture& f)
{
    std::string text = f.Base;
    for (const Edit& e : f.Edits) {
        const std::string line = std::string(e.Line) + "\n";
        // The line end put in front of the searched text ties the match to the start of a line.
        // The first line of the program has none before it and is tested apart; the O1001 fixture
        // needs this, as its "%" is the very first line.
        const std::size_t at = text.starts_with(line) ? 0 : text.find("\n" + line);
        if (at == std::string::npos)
            throw std::logic_error(std::string("no line \"") + e.Line + "\" in the base program");
        // A match found by the search begins at the line end of the line before, which has to
        // stay, so the replacement starts one character later. A match on the first line starts at
        // 0.
        const std::size_t from = at == 0 && text.starts_with(line) ? 0 : at + 1;
        // The length replaced includes the line's own line end, and the new text brings one back,
        // so the lines that follow keep their places.
        text.replace(from, line.size(), std::string(e.With) + "\n");
    }
    // As cylgen writes programs: every line followed by CR LF.
    std::string crlf;
    // Comes after the edits because they search for bare LF; with CR LF already in place no line
    // of an edit would match.
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// The table of fixtures, built on the first call and the same object afterwards, so that the test
// can run all the programs first and match results to fixtures by index.
const std::vector<Fixture>& Fixtures()
{
    using P = Profile;
    // The edits are chosen by numbers. G92 X61 at X51 shifts the system by 10, so the finishing
    // cut at X48 runs at 38. In the G91 stretch X-4 from X51 gives 47, below the finished 48;
    // Z-30.95 from Z1 gives -29.95, and X3 Z1 then leads back to X50 Z-28.95, where the base
    // program goes on. W-46 from Z1 ends at Z-45, and U-3 from X49 at X46. In the two G21 fixtures
    // the later coordinates are the inch values times 25.4, X1.9 becoming X48.26, so that only the
    // place of F differs between them.
    static const std::vector<Fixture> fixtures = {
        {"a blank inside Z: a feed 15 mm past end Z",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G01 X49.0000 Z-29.9500", "G01 X48 Z- 45"}},
         true},
        {"a blank inside Z: a rapid into the shoulder",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G00 X50.0000 Z-28.9500", "G00 X49 Z-3 5"}},
         true},
        {"a blank inside F: 10 mm a revolution", P::LinuxCnc, kLinuxCnc, {{"F0.15", "F1 0"}}, true},
        {"G28 through an intermediate point in the stock",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G00 X50.0000 Z1.0000", "G00 X50.0000 Z1.0000\nG28 X40 Z-20"}},
         true},
        {"G30 through an intermediate point in the stock",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G00 X50.0000 Z1.0000", "G00 X50.0000 Z1.0000\nG30 X40 Z-20"}},
         true},
        {"G53 G00 into the stock",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G00 X50.0000 Z1.0000", "G00 X50.0000 Z1.0000\nG53 G00 X40 Z-20"}},
         true},
        {"G52 Z-30 before the finishing cut",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G00 X50.0000 Z1.0000", "G00 X50.0000 Z1.0000\nG52 Z-30"}},
         true},
        {"G55, whose offset only the machine knows, before the finishing cut",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G00 X50.0000 Z1.0000", "G00 X50.0000 Z1.0000\nG55"}},
         true},
        {"G92 X61 Z1 after the approach: every cut 10 mm deeper on the diameter",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G00 X51.0000 Z1.0000", "G00 X51.0000 Z1.0000\nG92 X61 Z1"}},
         true},
        {"G50 X61.000 Z1.000 after the approach",
         P::Fanuc,
         kFanuc,
         {{"G00 X51.000 Z1.000", "G00 X51.000 Z1.000\nG50 X61.000 Z1.000"}},
         true},
        {"an expression: X[40]", P::LinuxCnc, kLinuxCnc, {{"G01 X49.0000 Z-29.9500", "G01 X[40] Z-29.9500"}}, true},
        {"a parameter: #100=40 ... X#100",
         P::LinuxCnc,
         kLinuxCnc,
         {{"F0.15", "F0.15\n#100=40"}, {"G01 X49.0000 Z-29.9500", "G01 X#100 Z-29.9500"}},
         true},
        {"(G7) in a comment on the set-up line of a radius program",
         P::LinuxCnc,
         kLinuxCncRadius,
         {{"G90 G21 G8 G95 ", "G90 G21 G8 G95 (G7)"}, {"G00 X25.0000 Z-28.9700", "G00 X20.0000 Z-28.9700"}},
         true},
        {"a G91 stretch taking the pass below the finished surface",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G00 X49.0000 Z1.0000", "G91 G00 X-4 Z0"},
          {"G01 X49.0000 Z-29.9500", "G01 X0 Z-30.95"},
          {"G00 X50.0000 Z-28.9500", "G00 X3 Z1\nG90"}},
         true},
        {"a subroutine holding a feed into the stock",
         P::LinuxCnc,
         kLinuxCnc,
         {{"(Header)", "o100 sub\nG01 X40 Z-10\no100 endsub\n(Header)"},
          {"G00 X50.0000 Z1.0000", "G00 X50.0000 Z1.0000\no100 call"}},
         true},
        {"a rapid into the stock behind \"/\" (the block delete switch off)",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G00 X50.0000 Z1.0000", "G00 X50.0000 Z1.0000\n/G00 X40 Z-10"}},
         true},
        {"a Fanuc W taking the feed 15 mm past end Z", P::Fanuc, kFanuc, {{"G01 X49.000 Z-29.950", "G01 W-46."}}, true},
        {"a Fanuc U taking the feed below the finished surface",
         P::Fanuc,
         kFanuc,
         {{"G01 X49.000 Z-29.950", "G01 U-3. Z-29.950"}},
         true},
        {"F on the G21 line of an inch program: taken in inches, 0.15 in a revolution",
         P::LinuxCnc,
         kLinuxCncInch,
         {{"G00 X2.0000 Z0.0400", "G00 X2.0000 Z0.0400\nG21 F0.15"},
          {"G00 X1.9000 Z0.0400", "G00 X48.2600 Z1.0160"},
          {"G01 X1.9000 Z-1.2000", "G01 X48.2600 Z-30.4800"},
          {"G01 X2.0400 Z-1.2000", "G01 X51.8160 Z-30.4800"},
          {"G00 X2.0400 Z0.0400\n(Footer)", "G00 X51.8160 Z1.0160\n(Footer)"}},
         true},
        {"the same with F on a line of its own after G21",
         P::LinuxCnc,
         kLinuxCncInch,
         {{"G00 X2.0000 Z0.0400", "G00 X2.0000 Z0.0400\nG21\nF0.15"},
          {"G00 X1.9000 Z0.0400", "G00 X48.2600 Z1.0160"},
          {"G01 X1.9000 Z-1.2000", "G01 X48.2600 Z-30.4800"},
          {"G01 X2.0400 Z-1.2000", "G01 X51.8160 Z-30.4800"},
          {"G00 X2.0400 Z0.0400\n(Footer)", "G00 X51.8160 Z1.0160\n(Footer)"}},
         false},
        {"G28 U0. W0. at the end of a Fanuc program", P::Fanuc, kFanuc, {{"(Footer)", "G28 U0. W0.\n(Footer)"}}, false},
        {"G28 U0 then G28 W0, without decimal points",
         P::Fanuc,
         kFanuc,
         {{"(Footer)", "G28 U0\nG28 W0\n(Footer)"}},
         false},
        {"O1001 at the top of a Fanuc program", P::Fanuc, kFanuc, {{"%", "%\nO1001"}}, false},
        {"G28 from where the roughing pass went back to the start",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G00 X50.0000 Z1.0000", "G00 X50.0000 Z1.0000\nG28"}},
         false},
        {"blanks, case and zeros that change nothing",
         P::LinuxCnc,
         kLinuxCnc,
         {{"G01 X49.0000 Z-29.9500", "g 1 x4 9. z-0 29.95"}, {"G00 X50.0000 Z-28.9500", "g0 x+050 Z-28.95"}},
         false},
    };
    return fixtures;
}

// The dimensions of the job behind a fixture, in the units and X mode of its base program. They
// serve both the offsets given to rs274 and the judgement of its moves, so they have to agree with
// the start and end points in that program's comments.
JobStock FixtureStock(const Fixture& f)
{
    // A comparison of pointers, which works because the fixtures store these very constants. The
    // arguments are start X and Z, end X and Z, then whether X is a diameter and whether the units
    // are inches; here X25 and X24 are radii.
    if (f.Base == kLinuxCncRadius)
        return StockOfJob(25, 0, 24, -30, false, false);
    if (f.Base == kLinuxCncInch)
        return StockOfJob(2, 0, 1.9, -1.2, true, true);
    // Serves both the LinuxCNC and the Fanuc diameter job, which have the same dimensions. A new
    // base program with other dimensions needs a branch of its own above, or its moves are judged
    // against this stock.
    return StockOfJob(50, 0, 48, -30, true, false);
}

// The first finding cylgen-cli gives that is no warning, else its first line.
std::string FirstFinding(const std::string& said)
{
    std::istringstream lines(said);
    std::string first;
    for (std::string line; std::getline(lines, line);) {
        // A finding is recognised by ": line " in its text. Warnings are passed over because a
        // later line may hold the finding that made the program unclean.
        if (line.find(": line ") != std::string::npos && line.find("warning:") == std::string::npos)
            return line;
        // Kept only as a fallback for output without such a finding. Blank lines at the start are
        // skipped, since the string is still empty after them; with no output at all the result is
        // empty.
        if (first.empty())
            first = line;
    }
    return first;
}

// Checks the footing of the other tests: that the home positions and work offsets written by
// LatheParameters are the ones rs274 really uses. If they were not, a program with G28, G55 or
// G92.3 would be judged on moves it does not make.
TEST(Rs274, ReadsTheLatheParameters)
{
    ASSERT_TRUE(Rs274Available()) << kRs274 << " is missing: install the Debian package linuxcnc-uspace";
    // G28 goes home at X 12 in (a radius) and Z 12 in, G30 at X 11 in; G55, G59.3 and the G92 offset G92.3 brings
    // back are 0.05 in deeper into a turning job's stock, towards the axis and the chuck.
    const RunResult run = Rs274Job("G21 G7\nG00 X51 Z1\nG28\nG30\nG55\nG00 X0 Z0\nG59.3\nG00 X2 Z0\nG54\n"
                                   "G92.3\nG00 X4 Z0\nM30\n",
                                   LatheParameters(StockOfJob(51, 0, 49, -30, true, false)))
                              .Finish();
    // Fatal on purpose, like the count below it: the checks after them index into the moves.
    ASSERT_EQ(run.Status, 0) << (run.Errors.empty() ? "" : run.Errors[0]);
    // One move for the first G00, two for each return (to the intermediate point, then home) and
    // one for each of the last three G00. So move 2 ends the G28, move 4 ends the G30, and 5 to 7
    // are the moves under G55, G59.3 and G92.3.
    ASSERT_EQ(run.Moves.size(), 8u);
    // A move's X and Z are stated in the system in force, so the offset has to be added to get the
    // place on the machine. X is a radius in millimetres here, whatever the program's own mode.
    const auto machine = [&](std::size_t k) {
        return std::pair(run.Moves[k].X + run.Moves[k].OffsetX, run.Moves[k].Z + run.Moves[k].OffsetZ);
    };
    // 12 in times 25.4 is 304.8 mm, and the 11 in of the G30 home below is 279.4 mm.
    EXPECT_NEAR(machine(2).first, 304.8, 1e-4);
    EXPECT_NEAR(machine(2).second, 304.8, 1e-4);
    EXPECT_NEAR(machine(4).first, 279.4, 1e-4);
    // The three moves go to X0, X2 and X4 in diameter, which are radii 0, 1 and 2, hence k - 5.
    // Each lies 0.05 in, or 1.27 mm, nearer the axis; under G59.3, for example, the tool stands at
    // 1 - 1.27 = -0.27. Programming different X values also shows that the three moves are told
    // apart.
    for (const std::size_t k : {5, 6, 7}) {
        EXPECT_NEAR(machine(k).first, static_cast<double>(k - 5) - 1.27, 1e-4) << "move " << k;
        EXPECT_NEAR(machine(k).second, -1.27, 1e-4) << "move " << k;
    }
    // A boring job's offsets are outward, a job towards the tailstock's towards +Z.
    const RunResult boring =
        Rs274Job("G21 G7\nG55\nG00 X0 Z0\nM30\n", LatheParameters(StockOfJob(20, -30, 22, 0, true, false))).Finish();
    ASSERT_EQ(boring.Moves.size(), 1u);
    // The end X of 22 is larger than the start X of 20 and the end Z of 0 lies above the start Z
    // of -30, so both offsets change sign against the turning job: +1.27 instead of -1.27.
    EXPECT_NEAR(boring.Moves[0].X + boring.Moves[0].OffsetX, 1.27, 1e-4);
    EXPECT_NEAR(boring.Moves[0].Z + boring.Moves[0].OffsetZ, 1.27, 1e-4);
}

// Takes each fixture through both judges: rs274 runs it and its moves are held against the stock,
// then cylgen-cli checks the same program. The expected verdict is compared with rs274's first, so
// that a fixture that is not what its name says fails by itself and does not pass for evidence
// about cylgen-cli.
TEST(DifferentialFixtures, Rs274VerdictAndCylgenNotCleanWhenDangerous)
{
    ASSERT_TRUE(Rs274Available()) << kRs274 << " is missing: install the Debian package linuxcnc-uspace";
    // One working folder is enough, because the cylgen-cli checks below run one after another and
    // each overwrites the program file of the one before.
    Workshop shop(1);
    const auto& fixtures = Fixtures();
    std::vector<RunResult> runs;
    // Works in batches of kWorkers: every job of a batch is created before the first is waited
    // for. The inner bound also covers a last batch that is not full, as with 25 fixtures taken
    // two at a time.
    for (std::size_t from = 0; from < fixtures.size(); from += kWorkers) {
        std::vector<std::unique_ptr<Rs274Job>> jobs;
        for (std::size_t k = from; k < fixtures.size() && k < from + kWorkers; ++k) {
            const std::string text = Edited(fixtures[k]);
            // Only rs274 gets the translated text of a Fanuc program; cylgen-cli is given the
            // Fanuc text itself further down.
            jobs.push_back(std::make_unique<Rs274Job>(fixtures[k].P == Profile::Fanuc ? FanucToLinuxCnc(text) : text,
                                                      LatheParameters(FixtureStock(fixtures[k]))));
        }
        // Finished in the order of creation, whichever ends first, so that runs[k] belongs to
        // fixtures[k].
        for (auto& job : jobs)
            runs.push_back(job->Finish());
    }
    for (std::size_t k = 0; k < fixtures.size(); ++k) {
        const Fixture& f = fixtures[k];
        const std::string text = Edited(f);
        // Adds the fixture's name and its whole program to any failure reported in this round of
        // the loop.
        SCOPED_TRACE(std::string(f.Name) + ":\n" + text);
        // Without a completed run there are no moves to judge, so this ends the whole test, and
        // the fixtures after this one are not looked at.
        ASSERT_EQ(runs[k].Status, 0) << (runs[k].Errors.empty() ? "" : runs[k].Errors[0]);
        const JobStock stock = FixtureStock(f);
        const Rs274Verdict v = JudgeRs274Moves(runs[k].Moves, stock);
        // Checked in both directions: a dangerous fixture that rs274 finds sound fails here just
        // as a safe one that it finds dangerous.
        EXPECT_EQ(v.Dangerous, f.Dangerous) << "rs274: " << v.Describe(stock.Inches);
        WriteFile(shop.Work(0) / "program.nc", text);
        const ChildRun check = RunIn(
            {shop.Cli(), "--controller", InfoOf(f.P).Name, "--check-file", (shop.Work(0) / "program.nc").string()},
            shop.Work(0), shop.Home(0));
        // Exit status 0 is how cylgen-cli calls a program clean. On failure both its output
        // streams are shown, since the reason may stand in either.
        if (f.Dangerous) {
            EXPECT_NE(check.Exit, 0) << "called clean; rs274: " << v.Describe(stock.Inches) << "\ncylgen-cli said:\n"
                                     << check.Err << check.Out;
        } else {
            // Prints the first line of the error output only; when it holds no line end, find
            // gives npos and substr takes all of it.
            std::cout << "safe fixture \"" << f.Name << "\": cylgen-cli exit " << check.Exit
                      << (check.Err.empty() ? "" : ", " + check.Err.substr(0, check.Err.find('\n'))) << "\n";
        }
    }
}

// The seeded run over all controllers and forms. It first prints what is of interest but no
// failure, then checks that the run itself can be relied on, and reports the misses last, sorted
// and shortened so that many of them stay readable.
TEST(DifferentialProof, NoProgramRs274CutsWronglyIsCalledClean)
{
    ASSERT_TRUE(Rs274Available()) << kRs274 << " is missing: install the Debian package linuxcnc-uspace";
    const char* seedText = std::getenv("CYLGEN_DIFF_SEED");
    // An empty variable counts as unset. The default is a fixed number, so that two ordinary runs
    // check the same programs and a failure can be repeated; the seed is printed below for the
    // same purpose.
    const std::uint64_t seed = seedText && *seedText ? std::strtoull(seedText, nullptr, 10) : 20261217;
    const char* detailsText = std::getenv("CYLGEN_DIFF_DETAILS");
    // Limits how many programs are printed whole, not how many misses fail the test. With 0 each
    // miss is still reported, in the short form.
    const std::size_t details = detailsText && *detailsText ? std::strtoul(detailsText, nullptr, 10) : 20;

    const auto start = std::chrono::steady_clock::now();
    // For each controller and form, three programs with a dangerous change and one without, the
    // same set as --each-form of the long run.
    const std::vector<Plan> plans = EveryFormPlans(seed, 3, 1);
    const std::vector<Outcome> outcomes = RunPlans(plans, kWorkers);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::cout << "differential proof, seed " << seed << ": " << outcomes.size() << " programs in " << seconds << " s, "
              << kWorkers << " at a time\n"
              << Summary(outcomes);

    // What is reported, not asserted: safe programs called unclean, and changes rs274's moves show harmless.
    for (const Outcome& o : outcomes) {
        if (o.FalseAlarm())
            std::cout << "safe, called unclean: " << InfoOf(o.P.P).Name << ", " << o.P.FormText() << ": "
                      << FirstFinding(o.Check.Err) << "\n";
        // A change that did no harm in rs274 tests nothing, as calling such a program clean is
        // right. Printing it shows when the generator's changes lose their effect.
        if (o.Safe() && o.P.C != Change::None)
            std::cout << "change found harmless: " << o.Describe(false);
    }

    // The test's own footing: the programs were written, and rs274 runs every program without a change and finds
    // it sound, whatever its form: a form that changed what the tool does would prove nothing.
    std::vector<const Outcome*> misses;
    for (const Outcome& o : outcomes) {
        EXPECT_TRUE(o.Failure.empty()) << o.Describe(true);
        // Both verdicts matter here: a program that rs274 refuses to run is not sound either, and
        // would otherwise drop out of the proof unnoticed.
        if (o.P.C == Change::None) {
            EXPECT_TRUE(o.Safe()) << "rs274 does not run a program without a change as sound:\n" << o.Describe(true);
        }
        // Statuses 0 and 3 are the answers accepted from a check. Any other is a failure of its
        // own, so that a cylgen-cli that broke off is not taken for one that found the danger.
        // Outcomes with a Failure are left out, having been reported above.
        if (o.Failure.empty() && o.Check.Exit != 0 && o.Check.Exit != 3) {
            ADD_FAILURE() << "cylgen-cli ended with " << o.Check.Exit << ":\n" << o.Describe(true);
        }
        // Collected as pointers so that sorting moves no program texts; they stay valid because
        // outcomes is const and outlives them.
        if (o.Miss())
            misses.push_back(&o);
    }
    // The smallest programs first, each pair of controller and form shown whole once.
    std::stable_sort(misses.begin(), misses.end(),
                     [](const Outcome* a, const Outcome* b) { return a->Program.size() < b->Program.size(); });
    // The form text, not a single form, is the key, together with the controller. As the misses
    // are sorted by size, the program shown for a pair is its smallest.
    std::set<std::pair<Profile, std::string>> shown;
    std::size_t whole = 0;
    for (const Outcome* o : misses) {
        // The limit is tested first, so once it is reached nothing more is inserted. The insertion
        // succeeds only for a pair not seen before: with two LinuxCNC misses of the same form, the
        // first is printed whole and the second in short.
        const bool show = whole < details && shown.insert({o->P.P, o->P.FormText()}).second;
        whole += show;
        // Reached for every miss, so the number of failures is the number of misses; show only
        // chooses how much of the program is printed.
        ADD_FAILURE() << "a program rs274 cuts wrongly is called clean: " << o->Describe(show);
    }
}

}  // namespace
}  // namespace cylgen::test::differential
