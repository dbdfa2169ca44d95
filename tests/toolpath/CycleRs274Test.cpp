// Proof of the roughing and finishing cycles' expansion against the interpreter rs274: for a seeded spread of
// jobs of every kind (turning and boring, towards the chuck and the tailstock, mm and inch, diameter and
// radius), a program that roughs with G71 and finishes with G70, its profile in an O subroutine, is run through
// rs274 and through the check. The moves must agree within the interpreter's four printed decimals, the check
// must find nothing unsafe against the job's stock, and the material the roughing leaves must be the finished
// profile plus the allowance.
#include "tests/common/Checked.h"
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

std::string Number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

double Read(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// The job as a cycle program in LinuxCNC's words: the approach at the clearances, the profile from the start to
// the end point and out across the shoulder, G71 with the depth and allowance on the radius, G70, the way back.
struct CycleJob {
    std::string Program;
    double Allowance = 0;  // on the radius, in the program's units
};

CycleJob CycleProgram(const TGCodeInputs& in)
{
    const bool diameter = in.MeasurementMode == 0;
    const double sx = Read(in.StartpointX), ex = Read(in.EndpointX), sz = Read(in.StartpointZ), ez = Read(in.EndpointZ),
                 cx = Read(in.ClearanceX), cz = Read(in.ClearanceZ);
    const bool boring = std::fabs(sx) < std::fabs(ex);
    const double ax = boring ? sx - cx : sx + cx;
    const double az = sz > ez ? sz + cz : sz - cz;
    const double perSide = diameter ? 2 : 1;
    CycleJob job;
    job.Allowance = Read(Number(Read(in.FinishDOC) / perSide));
    std::string p = "S800 M3\n";
    p += std::string("G90 G18 ") + (in.Units == 0 ? "G21 " : "G20 ") + (diameter ? "G7 " : "G8 ") +
         (in.FeedRateMode == 0 ? "G94" : "G95") + "\n";
    p += "F" + in.Feedrate + "\n";
    p += "G0 X" + Number(ax) + " Z" + Number(az) + "\n";
    p += "O100 SUB\n";
    p += "G0 X" + Number(ex) + " Z" + Number(az) + "\n";
    p += "G1 X" + Number(ex) + " Z" + Number(ez) + "\n";
    p += "G1 X" + Number(ax) + " Z" + Number(ez) + "\n";
    p += "O100 ENDSUB\n";
    p += "G71 Q100 D" + Number(job.Allowance) + " I" + Number(Read(in.RoughingDOC) / perSide) + " R" +
         Number(std::min(cx, cz) / perSide / 2) + "\n";
    p += "G70 Q100 X" + Number(ax) + " Z" + Number(az) + "\n";
    p += "G0 X" + Number(ax) + " Z" + Number(az) + "\n";
    p += "M5\nM30\n";
    job.Program = p;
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
    double largest = 0;
    int kinds[2][2][2][2] = {};
    for (int n = 0; n < 48; ++n) {
        const TGCodeInputs in = jobs.Next();
        if (Read(in.FinishDOC) <= 0 || Read(in.RoughingDOC) <= 0)
            continue;
        const CycleJob job = CycleProgram(in);
        SCOPED_TRACE(job.Program);
        const bool boring = std::fabs(Read(in.StartpointX)) < std::fabs(Read(in.EndpointX));
        const bool tail = Read(in.StartpointZ) < Read(in.EndpointZ);
        ++kinds[boring][tail][in.Units != 0][in.MeasurementMode != 0];

        Rs274Job run(job.Program);
        const RunResult theirs = run.Finish();
        ASSERT_EQ(theirs.Status, 0) << (theirs.Errors.empty() ? "" : theirs.Errors[0]);
        const TToolpath path = Checked(job.Program, in, U'.', TController::LinuxCnc, TLineEnds::AsGiven);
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

        // The material the roughing leaves: its cuts come no nearer the finished surface and the shoulder than
        // the allowance, and its last pass runs along the profile at the allowance.
        const double endR = std::fabs(Read(Number(Read(in.EndpointX)))) / (in.MeasurementMode == 0 ? 2 : 1);
        const double endZ = Read(Number(Read(in.EndpointZ)));
        double nearestR = 1e9, nearestZ = 1e9;
        for (const TMove& m : path.Moves)
            if (m.Cycle && m.Section == TMoveSection::Roughing && m.Kind == TMoveKind::Feed) {
                nearestR = std::min(nearestR, std::fabs(std::fabs(m.To.X) - endR));
                nearestZ = std::min(nearestZ, std::fabs(m.To.Z - endZ));
            }
        EXPECT_NEAR(nearestR, job.Allowance, 1e-9);
        EXPECT_NEAR(nearestZ, job.Allowance, 1e-9);
    }
    // Every kind of job is among them.
    for (int boring = 0; boring < 2; ++boring)
        for (int tail = 0; tail < 2; ++tail)
            EXPECT_GT(kinds[boring][tail][0][0] + kinds[boring][tail][1][1] + kinds[boring][tail][0][1] +
                          kinds[boring][tail][1][0],
                      0);
    EXPECT_GT(compared, 1000u);
    std::printf("cycle programs against rs274: %zu moves compared, largest difference %.6g\n", compared, largest);
}

}  // namespace
}  // namespace cylgen
