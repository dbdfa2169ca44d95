// Proof of the fanuc programs against the interpreter: a Fanuc-style lathe has no open interpreter to run, so
// each fanuc program of a seeded spread of jobs is translated back mechanically into LinuxCNC's words
// (tests/common/FanucToLinuxCnc.h: "%" lines and the program number dropped, G98 to G94, G99 to G95, X a
// diameter and absolute, the tool call and the speed limit dropped, G28 U0. from where the tool stands) and run
// through rs274 beside the linuxcnc program of the same job: the moves must agree within half a unit of the last
// digit the fanuc program writes. How rs274 is run: tests/common/Rs274Run.h.
#include "generator/GCode.h"
#include "tests/common/FanucToLinuxCnc.h"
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

std::string WithCrLf(const std::vector<std::string>& lines)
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
        Rs274Job theirsJob(WithCrLf(plain.Lines));
        Rs274Job mineJob(FanucToLinuxCnc(WithCrLf(mine.Lines)));
        const RunResult theirs = theirsJob.Finish();
        const RunResult back = mineJob.Finish();
        EXPECT_EQ(theirs.Status, 0) << (theirs.Errors.empty() ? "" : theirs.Errors[0]);
        EXPECT_EQ(back.Status, 0) << (back.Errors.empty() ? "" : back.Errors[0]);
        EXPECT_EQ(back.Moves.size(), theirs.Moves.size());
        if (back.Moves.size() != theirs.Moves.size() || back.Moves.size() <= 5) {
            ADD_FAILURE() << FanucToLinuxCnc(WithCrLf(mine.Lines));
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
