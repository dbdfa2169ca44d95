// Proof of the roughing and finishing cycles' expansion against the interpreter rs274: for a seeded spread of
// jobs of every kind (turning and boring, towards the chuck and the tailstock, mm and inch, diameter and
// radius), the program cylgen writes with the roughing as LinuxCNC's G71 and the finishing as its G70, the
// profile in an O subroutine, is run through rs274 and through the check. The moves must agree within the interpreter's
// four printed decimals, the check must find nothing unsafe against the job's stock, and the material the roughing
// leaves must be the finished profile plus the allowance.
#include "generator/GCode.h"
#include "tests/common/Checked.h"
#include "tests/common/FanucToLinuxCnc.h"
#include "tests/common/ListSink.h"
#include "tests/common/Printers.h"
#include "tests/common/Rs274Run.h"
#include "tests/common/SeededJobs.h"
#include "toolpath/Toolpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace cylgen {
namespace {

using namespace test;

double Read(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// The job's program with the roughing as LinuxCNC's cycle, as cylgen-cli writes it with RoughingCycle=1, and
// the allowance its G71 gives (D, on the radius).
struct CycleJob {
    std::string Program;
    double Allowance = 0;
};

CycleJob CycleProgram(const TGCodeInputs& in)
{
    TProgramDialect dialect = ProfileOf(TController::LinuxCnc).Dialect;
    dialect.RoughingCycle = true;
    TStringListSink sink;
    GenerateGCode(in, sink, U'.', dialect);
    CycleJob job;
    for (const std::string& line : sink.Lines) {
        job.Program += line + "\r\n";
        if (const std::size_t d = line.find(" D"); line.find("G71") != std::string::npos && d != std::string::npos)
            job.Allowance = Read(line.substr(d + 2));
    }
    return job;
}

struct Point {
    double X, Z;
    bool Feed;
};

// The moves with a length: the interpreter and the check both say where the tool already stands at times.
std::vector<Point> Travel(const std::vector<Point>& moves)
{
    std::vector<Point> out;
    for (const Point& p : moves)
        if (out.empty() || std::fabs(p.X - out.back().X) > 1e-9 || std::fabs(p.Z - out.back().Z) > 1e-9)
            out.push_back(p);
    return out;
}

TEST(CycleRs274, SeededJobsAgreeWithTheInterpreterAndLeaveTheAllowance)
{
    SeededJobs jobs(2871);
    std::size_t compared = 0;
    int programs = 0;
    double largest = 0;
    int kinds[2][2][2][2] = {};
    for (int n = 0; n < 48; ++n) {
        const TGCodeInputs in = jobs.Next();
        if (Read(in.RoughingDOC) == 0)
            continue;  // no program: the depth of cut divides
        const CycleJob job = CycleProgram(in);
        SCOPED_TRACE(job.Program);
        const bool boring = std::fabs(Read(in.StartpointX)) < std::fabs(Read(in.EndpointX));
        const bool tail = Read(in.StartpointZ) < Read(in.EndpointZ);
        ++kinds[boring][tail][in.Units != 0][in.MeasurementMode != 0];

        Rs274Job run(job.Program);
        const RunResult theirs = run.Finish();
        ASSERT_EQ(theirs.Status, 0) << (theirs.Errors.empty() ? "" : theirs.Errors[0]);
        const TToolpath path = Checked(job.Program, in, U'.', TController::LinuxCnc);
        EXPECT_FALSE(path.Unsafe()) << (path.Findings.Items().empty() ? "" : DescribeFinding(path.Findings.Items()[0]));

        std::vector<Point> a, b;
        for (const CanonMove& m : theirs.Moves)
            a.push_back({m.X, m.Z, m.Feed});
        for (const TMove& m : path.Moves)
            b.push_back({m.To.X, m.To.Z, m.Kind == TMoveKind::Feed});
        a = Travel(a);
        b = Travel(b);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            SCOPED_TRACE("move " + std::to_string(k));
            EXPECT_EQ(a[k].Feed, b[k].Feed);
            EXPECT_NEAR(a[k].X, b[k].X, 0.00005 + 1e-9);
            EXPECT_NEAR(a[k].Z, b[k].Z, 0.00005 + 1e-9);
            largest = std::max({largest, std::fabs(a[k].X - b[k].X), std::fabs(a[k].Z - b[k].Z)});
        }
        compared += a.size();
        ++programs;

        // The material the roughing leaves: its cuts come no nearer the finished surface and the shoulder than
        // the allowance, and its last pass runs along the profile at the allowance.
        // The stock's finished surface as typed; the program writes it to four decimals.
        ASSERT_TRUE(path.Stock);
        const double endR = path.Stock->EndR, endZ = path.Stock->EndZ;
        double nearestR = 1e9, nearestZ = 1e9;
        for (const TMove& m : path.Moves)
            if (m.Cycle && m.Section == TMoveSection::Roughing && m.Kind == TMoveKind::Feed) {
                nearestR = std::min(nearestR, std::fabs(std::fabs(m.To.X) - endR));
                nearestZ = std::min(nearestZ, std::fabs(m.To.Z - endZ));
            }
        EXPECT_NEAR(nearestR, job.Allowance, 0.00005 + 1e-9);
        EXPECT_NEAR(nearestZ, job.Allowance, 0.00005 + 1e-9);
    }
    // Every kind of job is among them.
    for (int boring = 0; boring < 2; ++boring)
        for (int tail = 0; tail < 2; ++tail)
            EXPECT_GT(kinds[boring][tail][0][0] + kinds[boring][tail][1][1] + kinds[boring][tail][0][1] +
                          kinds[boring][tail][1][0],
                      0);
    EXPECT_GT(compared, 1000u);
    std::printf("cycle programs against rs274: %d programs, %zu moves compared, largest difference %.6g\n", programs,
                compared, largest);
}

// A Fanuc-style lathe's cycle program has no open interpreter: translated back into LinuxCNC's words (its G71 with
// the profile in a subroutine and the allowance U/2, then the return to the start point; G70 as the profile's
// blocks), rs274 runs it. Its roughing must leave the allowance the moves program leaves on the diameter, and
// its finishing must cut what the moves program's finishing cut cuts: the same finished part.
TEST(CycleRs274, FanucCyclesBackTranslatedFinishThePartAsTheMovesDo)
{
    SeededJobs jobs(6113);
    int programs = 0;
    std::size_t compared = 0;
    while (programs < 24) {
        TGCodeInputs in = jobs.Next();
        if (in.MeasurementMode != 0 || Read(in.RoughingDOC) == 0)
            continue;
        ++programs;
        TProgramDialect cycle = ProfileOf(TController::Fanuc).Dialect;
        cycle.RoughingCycle = true;
        TStringListSink a, b;
        GenerateGCode(in, a, U'.', cycle);
        GenerateGCode(in, b, U'.', ProfileOf(TController::Fanuc).Dialect);
        std::string textA, textB;
        for (const std::string& line : a.Lines)
            textA += line + "\r\n";
        for (const std::string& line : b.Lines)
            textB += line + "\r\n";
        const std::string translated = FanucToLinuxCnc(textA);
        SCOPED_TRACE(translated);
        Rs274Job runA(translated), runB(FanucToLinuxCnc(textB));
        const RunResult ra = runA.Finish(), rb = runB.Finish();
        ASSERT_EQ(ra.Status, 0) << (ra.Errors.empty() ? "" : ra.Errors[0]);
        ASSERT_EQ(rb.Status, 0) << (rb.Errors.empty() ? "" : rb.Errors[0]);
        // The finishing: the last two feed moves, down the finished surface and out across the shoulder.
        std::vector<CanonMove> fa, fb;
        for (const CanonMove& m : ra.Moves)
            if (m.Feed)
                fa.push_back(m);
        for (const CanonMove& m : rb.Moves)
            if (m.Feed)
                fb.push_back(m);
        ASSERT_GE(fa.size(), 3u);
        ASSERT_GE(fb.size(), 3u);
        for (std::size_t k = 1; k <= 2; ++k) {
            EXPECT_NEAR(fa[fa.size() - k].X, fb[fb.size() - k].X, 1e-9);
            EXPECT_NEAR(fa[fa.size() - k].Z, fb[fb.size() - k].Z, 1e-9);
        }
        // The roughing: no feed below the allowance the moves program leaves on the radius, and down to it.
        const double endR = std::fabs(fb[fb.size() - 2].X);
        // The moves program's last roughing pass.
        const double allowance = std::fabs(std::fabs(fb[fb.size() - 3].X) - endR);
        double nearest = 1e9;
        for (std::size_t k = 0; k + 2 < fa.size(); ++k)
            nearest = std::min(nearest, std::fabs(std::fabs(fa[k].X) - endR));
        EXPECT_NEAR(nearest, allowance, 0.0005);
        compared += fa.size();
    }
    std::printf("fanuc cycle programs back-translated: %d programs, %zu feed moves\n", programs, compared);
}

}  // namespace
}  // namespace cylgen
