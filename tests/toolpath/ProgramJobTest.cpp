// The job a program states in its opening comments: read back from the generator's own programs it is the
// stock the inputs give, and a program that states no job, or a contradictory one, gives none.
#include "toolpath/ProgramJob.h"

#include "tests/common/Checked.h"
#include "tests/common/WorkedExample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cylgen {
namespace {

// The generator's programs of every kind: turning and boring, towards the chuck and the tailstock, mm and
// inch, diameter and radius, numbered or not, with header and footer, negative and huge coordinates, and
// start and end points that are equal once written with four decimals.
std::vector<TGCodeInputs> EveryKind()
{
    std::vector<TGCodeInputs> kinds;
    const char* points[][5] = {
        {"50", "0", "48", "-30", "0.7"},     {"50", "-30", "48", "0", "0.7"},
        {"20", "0", "22", "-30", "0.7"},     {"20", "-30", "22", "0", "0.7"},
        {"-50", "0", "-48", "-30", "0.7"},   {"-20", "5", "22", "5", "0.7"},
        {"1e18", "0", "2e18", "-3", "1e17"}, {"10.00001", "0", "10.00004", "-0.00001", "0.7"},
    };
    int k = 0;
    for (const auto& p : points) {
        TGCodeInputs in = test::WorkedExample();
        in.StartpointX = p[0];
        in.StartpointZ = p[1];
        in.EndpointX = p[2];
        in.EndpointZ = p[3];
        in.RoughingDOC = p[4];
        in.NumberLines = k % 2 == 0;
        in.Units = k / 2 % 2;
        in.MeasurementMode = k / 4 % 2;
        if (k % 3 == 0) {
            // One header states the other units and mode before the set-up line.
            in.Header = {"T1 M6", k == 3 ? "G21 G8 S800 M3" : "S800 M3"};
            in.Footer = {"M30"};
        }
        kinds.push_back(in);
        ++k;
    }
    return kinds;
}

TEST(ProgramJob, TheGeneratorsProgramsStateTheStockOfTheirInputs)
{
    for (const TGCodeInputs& in : EveryKind()) {
        for (const DecimalSeparator sep : {U'.', U','}) {
            const std::string program = test::ProgramText(in, sep);
            const std::string name = in.StartpointX + " " + in.StartpointZ + " -> " + in.EndpointX + " " +
                                     in.EndpointZ + (sep == U',' ? " with \",\"" : "");
            const std::optional<TProgramJob> job = ReadProgramJob(program);
            ASSERT_TRUE(job) << name;
            const TStock got = StockFromProgramJob(*job, test::Followed(program, sep));
            const TStock want = StockFromInputs(in, sep);
            EXPECT_EQ(got.Boring, want.Boring) << name;
            EXPECT_EQ(got.TowardsTailstock, want.TowardsTailstock) << name;
            EXPECT_EQ(got.Inches, want.Inches) << name;
            // The comments hold four decimals.
            const double tol = 5e-5 + 1e-15 * std::max(want.StartR, want.EndR);
            EXPECT_NEAR(got.StartR, want.StartR, tol) << name;
            EXPECT_NEAR(got.EndR, want.EndR, tol) << name;
            EXPECT_NEAR(got.StartZ, want.StartZ, 5e-5) << name;
            EXPECT_NEAR(got.EndZ, want.EndZ, 5e-5) << name;
        }
    }
}

TEST(ProgramJob, ReadsTheOpeningCommentsAsWrittenByHandOrWithADecimalComma)
{
    struct Case {
        const char* Name;
        std::string Program;
        TProgramJob Job;
    };
    const Case cases[] = {
        {"decimal comma, CR LF, a wrapped block number",
         "%\r\n\r\nN-1294967296 (Start Point X50,5000 Z0,0000)\r\nN-294967296 (End Point X48,0000 Z-30,2500)\r\n"
         "G0 X60 Z60\r\n",
         {50.5, 0, 48, -30.25, false, false, {}, {}}},
        {"boring towards the tailstock, lower-case block numbers, without clearances",
         "n1 (Start Point X20.0000 Z-30.0000)\nn2 (End Point X22.0000 Z0.0000)\nn3 (Boring)\n"
         "n4 (Cutting towards tailstock)\n",
         {20, -30, 22, 0, true, true, {}, {}}},
        {"equal points: the comments tell the direction",
         "(Start Point X10.0000 Z0.0000)\n(End Point X10.0000 Z0.0000)\n(Clearances X1.00 Z1.00)\n"
         "(Depth of Cut    Roughing:0.50    Finish:0.05)\n(Boring)\n(Cutting towards tailstock)\n",
         {10, 0, 10, 0, true, true, {}, {}}},
        {"a program number and a \"%\" line before them",
         "%\nO1001\n(Start Point X50.0000 Z0.0000)\nN20 ( End Point X48.0000 Z-30.0000 )\n",
         {50, 0, 48, -30, false, false, {}, {}}},
        {"exponent form",
         "(Start Point X1E18 Z0.0000)\n(End Point X2E18 Z-3.0000)\n(Boring)\n",
         {1e18, 0, 2e18, -3, true, false, {}, {}}},
        {"a (Boring) after the opening comments is no part of them",
         "(Start Point X50.0000 Z0.0000)\n(End Point X48.0000 Z-30.0000)\nG0 X60\n(Boring)\n",
         {50, 0, 48, -30, false, false, {}, {}}},
    };
    for (const Case& c : cases) {
        const std::optional<TProgramJob> job = ReadProgramJob(c.Program);
        ASSERT_TRUE(job) << c.Name;
        EXPECT_EQ(job->StartX, c.Job.StartX) << c.Name;
        EXPECT_EQ(job->StartZ, c.Job.StartZ) << c.Name;
        EXPECT_EQ(job->EndX, c.Job.EndX) << c.Name;
        EXPECT_EQ(job->EndZ, c.Job.EndZ) << c.Name;
        EXPECT_EQ(job->BoringComment, c.Job.BoringComment) << c.Name;
        EXPECT_EQ(job->TowardsTailstockComment, c.Job.TowardsTailstockComment) << c.Name;
    }
}

TEST(ProgramJob, AProgramThatStatesNoJobOrAContradictoryOneGivesNone)
{
    const char* const programs[] = {
        "",
        "\n\n\n",
        "G7 G0 X60 Z1\nG0 X40 Z-10\nM30\n",
        "G0 X1\n(Start Point X50.0000 Z0.0000)\n(End Point X48.0000 Z-30.0000)\n",
        "(Start Point X50.0000 Z0.0000)\nG0 X1\n(End Point X48.0000 Z-30.0000)\n",
        "(Start Point X50.0000 Z0.0000)\n",
        "(End Point X48.0000 Z-30.0000)\n(Start Point X50.0000 Z0.0000)\n",
        "(Start Point X5O.0000 Z0.0000)\n(End Point X48.0000 Z-30.0000)\n",
        "(Start Point X50.0000 Z)\n(End Point X48.0000 Z-30.0000)\n",
        "(Start Point X50.0000 Z0.0000\n(End Point X48.0000 Z-30.0000)\n",
        "(Start Point X1e5000 Z0.0000)\n(End Point X48.0000 Z-30.0000)\n",
        // A boring cut that starts above its end X; a turning cut towards the chuck that says otherwise.
        "(Start Point X50.0000 Z0.0000)\n(End Point X48.0000 Z-30.0000)\n(Boring)\n",
        "(Start Point X20.0000 Z0.0000)\n(End Point X22.0000 Z-30.0000)\n",
        "(Start Point X50.0000 Z0.0000)\n(End Point X48.0000 Z-30.0000)\n(Cutting towards tailstock)\n",
        "(Start Point X50.0000 Z-30.0000)\n(End Point X48.0000 Z0.0000)\n(Clearances X1.00 Z1.00)\n",
    };
    for (const char* program : programs)
        EXPECT_FALSE(ReadProgramJob(program)) << program;
}

TEST(ProgramJob, TheNumbersAreInTheProgramsOwnUnitsAndXMode)
{
    const std::string comments = "(Start Point X50.0000 Z0.0000)\n(End Point X48.0000 Z-30.0000)\n";
    struct Case {
        std::string SetUp;
        double StartR;
        bool Inches;
    };
    const std::string setUp = "(Set Absolute Units, Set Units, Set Diameter/Radius Mode, Set Feedrate Mode)\n";
    const Case cases[] = {
        {"G90 G21 G7 G94", 25, false},
        {"G90 G20 G8 G95", 50, true},
        {"G8", 50, false},
        {"", 50, false},  // no mode stated: X is a radius, as the reader takes it
        // Header lines before the set-up line: the set-up line's words are the job's.
        {"(Header)\nG20 G8\nN10 /G0 X90\n" + setUp + "N20 G90 G21 G7 G94 ", 25, false},
        {"(Header)\nG7\n" + setUp + "g90g20g08g94", 50, true},
        {"(Header)\nG20 G7\n" + setUp + "G90 G94", 25, true},  // a set-up line without them: the first stated
        {setUp + "G90 G20 G7.1 G94", 50, true},
        // A code in a comment is no word.
        {setUp + "G90 G21 G8 G94 (G7)", 50, false},
        {setUp + "(G20 G7) G90 G21 G8 G94", 50, false},
        // The set-up comment of another controller's programs.
        {"(Set Absolute Units, Set Units, Set Feedrate Mode)\nG90 G20 G94", 50, true},
    };
    for (const Case& c : cases) {
        const std::string program = comments + c.SetUp + "\nG0 X60 Z1\n";
        const TStock s = StockFromProgramJob(*ReadProgramJob(program), test::Followed(program));
        EXPECT_EQ(s.StartR, c.StartR) << c.SetUp;
        EXPECT_EQ(s.EndR, c.StartR * 48 / 50) << c.SetUp;
        EXPECT_EQ(s.Inches, c.Inches) << c.SetUp;
        EXPECT_EQ(s.StartZ, 0) << c.SetUp;
        EXPECT_EQ(s.EndZ, -30) << c.SetUp;
        EXPECT_FALSE(s.Boring) << c.SetUp;
        EXPECT_FALSE(s.TowardsTailstock) << c.SetUp;
    }
}

}  // namespace
}  // namespace cylgen
