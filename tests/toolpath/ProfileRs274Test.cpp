// Proof of the fanuc programs against the interpreter: a Fanuc-style lathe has no open interpreter to run, so
// each fanuc program of a seeded spread of jobs is translated back mechanically into LinuxCNC's words ("%"
// lines dropped, G98 to G94, G99 to G95, G7 and G90 into the modal line; the machine set-up's program number
// dropped, T0305 to T3 M6 G43 H5, G50 S2500 into the G96 after it as D2500, G28 U0. and G28 W0. to an
// incremental G28 of each axis) and run through rs274 beside the linuxcnc program of the same job: the moves
// must agree within half a unit of the last digit the fanuc program writes. How rs274 is run:
// tests/common/Rs274Run.h.
#include "generator/GCode.h"
#include "tests/common/ListSink.h"
#include "tests/common/Printers.h"
#include "tests/common/Rs274Run.h"
#include "tests/common/SeededJobs.h"
#include "tests/common/SetupJobs.h"
#include "toolpath/ControllerProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace cylgen {
namespace {

using namespace test;

// The fanuc program in LinuxCNC's words, changing nothing but the words the two dialects spell differently.
std::string BackTranslated(const std::vector<std::string>& fanuc)
{
    std::string text;
    std::string limit;       // the S of the last G50
    bool returning = false;  // between the two G28 (or G30) lines of a return
    for (std::string line : fanuc) {
        if (line == "%" || (line.size() == 5 && line[0] == 'O'))
            continue;
        // The block number stays in front of the words.
        std::string number;
        if (line.starts_with("N")) {
            number = line.substr(0, line.find(' ') + 1);
            line.erase(0, number.size());
        }
        for (const auto& [from, to] : {std::pair<const char*, const char*>{"G18 G21 G99", "G18 G90 G7 G21 G95"},
                                       {"G18 G21 G98", "G18 G90 G7 G21 G94"},
                                       {"G18 G20 G99", "G18 G90 G7 G20 G95"},
                                       {"G18 G20 G98", "G18 G90 G7 G20 G94"}}) {
            if (line == from)
                line = to;
        }
        if (line.size() == 5 && line[0] == 'T') {  // T0305
            const int tool = std::stoi(line.substr(1, 2)), offset = std::stoi(line.substr(3, 2));
            line = "T" + std::to_string(tool) + " M6 G43" + (offset != tool ? " H" + std::to_string(offset) : "");
        } else if (line.starts_with("G50 S")) {
            limit = line.substr(5);
            continue;
        } else if (line.starts_with("G96 S")) {
            line = "G96" + (limit.empty() ? "" : " D" + limit) + line.substr(3);
        } else if ((line.starts_with("G28 ") || line.starts_with("G30 ")) && line.ends_with("0.")) {
            const std::string axis = line[4] == 'U' ? "X0" : "Z0";
            line = (returning ? "" : "G91 ") + line.substr(0, 4) + axis + (returning ? "\r\nG90" : "");
            returning = !returning;
        }
        text += number + line + "\r\n";
    }
    return text;
}

std::string LinuxCncText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// Runs `count` seeded jobs both ways; with `setups`, each with a machine set-up filled in for a Fanuc-style lathe
// (the linuxcnc program gets the same set-up in its own words). Returns the moves compared.
std::size_t CompareSeededJobs(int count, SetupJobs* setups)
{
    SeededJobs jobs(4217);
    const TProgramDialect& fanuc = ProfileOf(TController::Fanuc).Dialect;
    int tried = 0;
    std::size_t moves = 0;
    while (tried < count) {
        TGCodeInputs in = jobs.Next();
        if (in.MeasurementMode != 0)
            continue;  // refused: a Fanuc-style lathe takes X as a diameter
        TMachineSetup setup;
        if (setups) {
            in = JobForProfile(in, TController::Fanuc);
            setup = setups->For(in, TController::Fanuc);
        }
        ++tried;
        SCOPED_TRACE(::testing::PrintToString(in));
        TStringListSink plain, mine;
        GenerateGCode(in, setup, plain, U'.');
        GenerateGCode(in, setup, mine, U'.', fanuc);
        // The two runs go side by side.
        Rs274Job theirsJob(LinuxCncText(plain.Lines));
        Rs274Job mineJob(BackTranslated(mine.Lines));
        const RunResult theirs = theirsJob.Finish();
        const RunResult back = mineJob.Finish();
        EXPECT_EQ(theirs.Status, 0) << (theirs.Errors.empty() ? "" : theirs.Errors[0]);
        EXPECT_EQ(back.Status, 0) << (back.Errors.empty() ? "" : back.Errors[0]);
        EXPECT_EQ(back.Moves.size(), theirs.Moves.size());
        if (back.Moves.size() != theirs.Moves.size() || back.Moves.size() <= 5) {
            ADD_FAILURE() << BackTranslated(mine.Lines);
            continue;
        }
        // Half a unit of the last written digit (X a diameter, the interpreter's X a radius), and the
        // interpreter's own four printed decimals on each side.
        const double unit = in.Units == 0 ? 0.001 : 0.0001;
        const double printed = 2 * 0.00005 + 1e-9;
        for (std::size_t k = 0; k < back.Moves.size(); ++k) {
            const CanonMove &a = back.Moves[k], &b = theirs.Moves[k];
            SCOPED_TRACE("move " + std::to_string(k));
            EXPECT_EQ(a.Feed, b.Feed);
            EXPECT_NEAR(a.X, b.X, unit / 4 + printed);
            EXPECT_NEAR(a.Z, b.Z, unit / 2 + printed);
            if (a.Feed) {
                EXPECT_NEAR(a.FeedRate, b.FeedRate, unit / 2 + printed);
            }
        }
        moves += back.Moves.size();
    }
    return moves;
}

TEST(FanucBackTranslation, MovesAgreeWithTheLinuxCncProgramWithinHalfAUnit)
{
    ASSERT_TRUE(Rs274Available()) << kRs274 << " is missing: install the Debian package linuxcnc-uspace (make deps)";
    const std::size_t moves = CompareSeededJobs(120, nullptr);
    RecordProperty("programs", 120);
    RecordProperty("moves", static_cast<int>(moves));
    std::printf("fanuc back-translation: %d programs, %zu moves, every one within half a unit\n", 120, moves);
}

// With the machine set-up: the program number, the turret's tool call, the speed limit before constant
// surface speed and the return one axis at a time are the Fanuc-style lathe's words for what the linuxcnc
// program does.
TEST(FanucBackTranslation, WithTheMachineSetUpTheMovesAgreeToo)
{
    ASSERT_TRUE(Rs274Available()) << kRs274 << " is missing: install the Debian package linuxcnc-uspace (make deps)";
    SetupJobs setups(9);
    const std::size_t moves = CompareSeededJobs(120, &setups);
    std::printf("fanuc back-translation with the set-up: %d programs, %zu moves, every one within half a unit\n", 120,
                moves);
}

}  // namespace
}  // namespace cylgen
