/*
 * Checks how a turning or boring cut is divided into roughing passes, down to the last bit of the
 * stored doubles. A helper loads raw inputs, lets ApplyDirectionRules set the flags and signs,
 * then calls PlanPasses, which needs the signed depth and allowance. A second helper turns the
 * finished plan into labelled X positions, written with four decimals, so that a test can compare
 * the whole sequence. The later tests drive the same two steps into odd distances, zero depths,
 * the pass limit and the edge of the double range.
 */
#include "generator/CutPlan.h"
#include "generator/Errors.h"
#include "generator/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace cylgen;

namespace {

struct Pass {
    // Counts from 1, but the label of an extra pass can fall to 0 or below when PassCount is
    // negative.
    int label;
    std::string x;  // as the program writes it
};

// Reads the plan's inputs as the generator does, applies both steps, and lists the passes.
TCutPlan Plan(double startX, double endX, double startZ, double endZ, double clearX, double clearZ, double rough,
              double finish)
{
    TCutPlan p;
    p.StartX = startX;
    p.EndX = endX;
    p.StartZ = startZ;
    p.EndZ = endZ;
    p.ClearX = clearX;
    p.ClearZ = clearZ;
    p.RoughDepth = rough;
    p.FinishX = finish;
    p.FinishZ = finish;
    // Must come before PlanPasses: for boring, the distance to cut is negative, and only a depth
    // turned negative as well gives a positive quotient.
    ApplyDirectionRules(p);
    PlanPasses(p);
    return p;
}

std::vector<Pass> Passes(const TCutPlan& p)
{
    std::vector<Pass> passes;
    // PassCount is the index of the last regular pass, not their number, so 3 gives the four
    // labels 1 to 4. A negative count leaves the loop without a pass.
    for (long long i = 0; i <= p.PassCount; ++i)
        passes.push_back({int(i + 1), FormatFloat(FloatPattern::Fixed4, PassX(p, std::int32_t(i)), U'.')});
    // The extra pass takes the label after the last regular one: with PassCount 3 the regular
    // labels end at 4 and this one is 5.
    if (p.ExtraPass)
        passes.push_back({p.PassCount + 2, FormatFloat(FloatPattern::Fixed4, ExtraPassX(p), U'.')});
    return passes;
}

void ExpectPasses(const TCutPlan& p, const std::vector<Pass>& expected)
{
    const auto got = Passes(p);
    // A fatal assertion leaves this helper at once, so the loop below cannot index past the end of
    // the shorter list.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].label, expected[i].label) << i;
        EXPECT_EQ(got[i].x, expected[i].x) << i;
    }
}

// 17 significant digits: enough to tell any two doubles apart.
std::string G17(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// An extended value to its 18 significant digits, which tell any two extended values of one binade apart.
std::string D18(Extended v)
{
    if (v == 0)
        return "0";
    // The digits come back without a terminating zero, so the code below passes explicit lengths.
    // The sign is added separately because the conversion is given the absolute value.
    char digits[18];
    int exp10 = 0;
    ExtendedDecimal18(Abs(v), digits, exp10);
    return (SignBit(v) ? "-" : "") + std::string(1, digits[0]) + "." + std::string(digits + 1, 17) + "e" +
           std::to_string(exp10);
}

}  // namespace

TEST(CutPlan, Turning)
{
    // The target is 48 + 0.05 = 48.05, and (50 - 48.05) / 0.5 = 3.9 is cut to 3. Three steps of
    // 0.5 reach 48.5, which leaves 0.45 for an extra pass.
    const auto p = Plan(50, 48, 0, -30, 1, 1, 0.5, 0.05);
    EXPECT_FALSE(p.Boring);
    EXPECT_FALSE(p.TowardsTailstock);
    EXPECT_EQ(p.FinishTargetX, 48.05);
    EXPECT_EQ(D18(PassQuotient(p)), "3.90000000000000568e0");
    EXPECT_EQ(p.PassCount, 3);
    EXPECT_EQ(p.LastRoughX, 48.5);
    EXPECT_EQ(G17(p.Remainder), "0.45000000000000284");
    EXPECT_TRUE(p.ExtraPass);
    ExpectPasses(p, {{1, "50.0000"}, {2, "49.5000"}, {3, "49.0000"}, {4, "48.5000"}, {5, "48.0500"}});
}

TEST(CutPlan, ExactDivision)
{
    // Without an allowance the quotient is exactly 4, so the regular pass with index 4 already
    // lies on the target 48 and nothing remains for an extra one.
    const auto p = Plan(50, 48, 0, -30, 1, 1, 0.5, 0);
    EXPECT_EQ(PassQuotient(p), Extended(4.0));
    EXPECT_EQ(p.PassCount, 4);
    EXPECT_EQ(p.Remainder, 0);
    EXPECT_FALSE(p.ExtraPass);
    ExpectPasses(p, {{1, "50.0000"}, {2, "49.5000"}, {3, "49.0000"}, {4, "48.5000"}, {5, "48.0000"}});
}

TEST(CutPlan, BoringTowardsTailstock)
{
    const auto p = Plan(20, 22, -30, 0, 1, 1, 0.5, 0.05);
    EXPECT_TRUE(p.Boring);
    EXPECT_TRUE(p.TowardsTailstock);
    EXPECT_EQ(p.ClearX, -1);
    EXPECT_EQ(p.ClearZ, -1);
    // The depth is negated with the clearances and allowances, so the same formulas serve both
    // directions: (20 - 21.95) / -0.5 = 3.9, and 20 - 3 * -0.5 = 21.5.
    EXPECT_EQ(p.RoughDepth, -0.5);
    EXPECT_EQ(p.FinishX, -0.05);
    EXPECT_EQ(p.FinishZ, -0.05);
    EXPECT_EQ(p.FinishTargetX, 21.95);
    EXPECT_EQ(D18(PassQuotient(p)), "3.89999999999999858e0");
    EXPECT_EQ(p.PassCount, 3);
    EXPECT_EQ(p.LastRoughX, 21.5);
    // The remainder keeps the sign of the cutting direction, so a test for "greater than zero"
    // would lose the extra pass when boring.
    EXPECT_EQ(G17(p.Remainder), "-0.44999999999999929");
    EXPECT_TRUE(p.ExtraPass);
    ExpectPasses(p, {{1, "20.0000"}, {2, "20.5000"}, {3, "21.0000"}, {4, "21.5000"}, {5, "21.9500"}});
}

TEST(CutPlan, BoringTowardsChuckKeepsThePositiveAxialAllowance)
{
    const auto p = Plan(20, 22, 0, -30, 1, 1, 0.5, 0.05);
    EXPECT_TRUE(p.Boring);
    EXPECT_FALSE(p.TowardsTailstock);
    // The X and Z signs are decided separately: boring negates the radial allowance, while a cut
    // towards the chuck leaves the axial one positive.
    EXPECT_EQ(p.FinishX, -0.05);
    EXPECT_EQ(p.FinishZ, 0.05);
    EXPECT_EQ(p.ClearZ, 1);
}

// A zero Z clearance towards the tailstock still turns the axial allowance round, so the cuts stop short of
// the shoulder.
TEST(CutPlan, TowardsTailstockWithZeroClearance)
{
    const auto p = Plan(20, 22, -30, 0, 1, 0, 0.5, 0.05);
    EXPECT_TRUE(p.Boring);
    EXPECT_TRUE(p.TowardsTailstock);
    EXPECT_EQ(p.ClearZ, 0);
    EXPECT_EQ(p.FinishZ, -0.05);
    EXPECT_EQ(p.FinishX, -0.05);
}

TEST(CutPlan, ZeroQuantitiesStayZeroButTheFlagsAreSet)
{
    const auto p = Plan(10, 12, -5, 0, 0, 0, 0.5, 0);
    EXPECT_TRUE(p.Boring);
    EXPECT_TRUE(p.TowardsTailstock);
    EXPECT_EQ(p.ClearX, 0);
    // Negating a plain zero would give -0.0, which still compares equal to 0, so only the sign bit
    // can show the difference.
    EXPECT_FALSE(std::signbit(p.ClearX));
    EXPECT_EQ(p.FinishX, 0);
    EXPECT_FALSE(std::signbit(p.FinishX));
    const auto same = Plan(10, 10, 0, 0, 1, 1, 0.5, 0);  // equal X is turning, equal Z is towards the chuck
    EXPECT_FALSE(same.Boring);
    EXPECT_FALSE(same.TowardsTailstock);
}

// The extended quotient is just short of 9; double arithmetic would round it up to 9 and cut 0.1 twice.
TEST(CutPlan, QuotientJustShortOfAWholeNumber)
{
    const auto p = Plan(1, 0, 0, -30, 1, 1, 0.1, 0.1);
    EXPECT_LT(PassQuotient(p), Extended(9.0));
    EXPECT_GT(PassQuotient(p), StrToFloat("8.999999999999999", U'.'));
    EXPECT_EQ(p.PassCount, 8);
    EXPECT_EQ(G17(p.LastRoughX), "0.19999999999999996");
    EXPECT_EQ(G17(p.Remainder), "0.09999999999999995");
    // The remainder misses the depth by a few units in the last place, so it is not promoted to a
    // regular pass. The cut at 0.1 comes from the extra pass instead.
    EXPECT_NE(p.Remainder, p.RoughDepth);
    EXPECT_TRUE(p.ExtraPass);
    ExpectPasses(p, {{1, "1.0000"},
                     {2, "0.9000"},
                     {3, "0.8000"},
                     {4, "0.7000"},
                     {5, "0.6000"},
                     {6, "0.5000"},
                     {7, "0.4000"},
                     {8, "0.3000"},
                     {9, "0.2000"},
                     {10, "0.1000"}});
}

TEST(CutPlan, RemainderOfExactlyOneDepthIsOneMoreRegularPass)
{
    // The quotient is just under 1 and is cut to 0, yet the stored remainder 1 - 0.1 equals the
    // depth 0.9 exactly. The count then rises to 1 in place of an extra pass, while LastRoughX
    // keeps the position of the count before the rise.
    const auto p = Plan(1, 0, 0, -30, 1, 1, 0.9, 0.1);
    EXPECT_LT(PassQuotient(p), Extended(1.0));
    EXPECT_EQ(p.LastRoughX, 1);
    EXPECT_EQ(p.Remainder, 0.9);
    EXPECT_EQ(p.PassCount, 1);
    EXPECT_FALSE(p.ExtraPass);
    ExpectPasses(p, {{1, "1.0000"}, {2, "0.1000"}});
}

TEST(CutPlan, OddDistances)
{
    struct Case {
        const char* name;
        double startX, endX, finish;
        const char* quotient;
        int passCount;
        const char* remainder;
        std::vector<Pass> passes;
    };
    // Quotients are cut towards zero, not rounded down. With an allowance of 2.7 the target is 8 +
    // 2.7 = 10.7 and the quotient -1.4 becomes -1, so there is no regular pass, and the extra one
    // gets label -1 + 2 = 1. With an allowance of 3 the division is exact and no pass is left at
    // all.
    const Case cases[] = {
        {"start X equal to end X",
         10,
         10,
         0.05,
         "-1.00000000000001421e-1",
         0,
         "-0.050000000000000711",
         {{1, "10.0000"}, {2, "10.0500"}}},
        {"allowance larger than the depth",
         10,
         8,
         2.7,
         "-1.39999999999999858e0",
         -1,
         "-0.19999999999999929",
         {{1, "10.7000"}}},
        {"the same, larger still", 10, 8, 3.2, "-2.39999999999999858e0", -2, "-0.19999999999999929", {{0, "11.2000"}}},
        {"the same, exact", 10, 8, 3, "-2.00000000000000000e0", -2, "0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = Plan(c.startX, c.endX, 0, -30, 1, 1, 0.5, c.finish);
        EXPECT_EQ(D18(PassQuotient(p)), c.quotient);
        EXPECT_EQ(p.PassCount, c.passCount);
        EXPECT_EQ(G17(p.Remainder), c.remainder);
        ExpectPasses(p, c.passes);
    }
    EXPECT_EQ(Plan(10, 8, 0, -30, 1, 1, 0.5, 3.2).LastRoughX, 11);
}

TEST(CutPlan, ZeroDepth)
{
    TCutPlan p;
    p.StartX = 50;
    p.EndX = 48;
    p.FinishX = p.FinishZ = 0.05;
    ApplyDirectionRules(p);
    // The depth was left at its default, and the distance 50 - 48.05 is not zero, so this is a
    // division of a nonzero value by zero.
    EXPECT_THROW(PlanPasses(p), EZeroDivide);
    EXPECT_EQ(p.FinishTargetX, 48.05);  // set before the division fails

    TCutPlan q;
    q.StartX = 10;
    q.EndX = 10;
    // Start and target are both 10, so the division is 0 / -0.0. That is an invalid operation
    // rather than a division by zero, hence the other exception class.
    q.RoughDepth = -0.0;
    EXPECT_THROW(PlanPasses(q), EInvalidOp);
}

TEST(CutPlan, PassLimit)
{
    // At most 100000 passes are written, regular and extra together: 99999 gives passes 0..99999.
    const TCutPlan largest = Plan(99999, 0, 0, -1, 1, 1, 1, 0);
    EXPECT_EQ(largest.PassCount, 99999);
    EXPECT_FALSE(largest.ExtraPass);
    EXPECT_EQ(PassesWritten(largest), 100000);
    // 99999.5 would need the same 100000 regular passes and an extra one.
    EXPECT_THROW(Plan(99999.5, 0, 0, -1, 1, 1, 1, 0), ETooManyPasses);
    // The quotient is the index of the last pass, so 100000 would mean 100001 regular passes.
    EXPECT_THROW(Plan(100000, 0, 0, -1, 1, 1, 1, 0), ETooManyPasses);
    EXPECT_THROW(Plan(100000.5, 0, 0, -1, 1, 1, 1, 0), ETooManyPasses);
    // 99998.5: 99999 regular passes and the extra one.
    const TCutPlan withExtra = Plan(99998.5, 0, 0, -1, 1, 1, 1, 0);
    EXPECT_TRUE(withExtra.ExtraPass);
    EXPECT_EQ(PassesWritten(withExtra), 100000);
    // The quotient 1e600 does not fit a double but does fit the extended format, so the pass limit
    // is what stops this plan, not an overflow.
    EXPECT_THROW(Plan(1e300, 0, 0, -1, 1, 1, 1e-300, 0), ETooManyPasses);
    // Far below the 32-bit range the count saturates.
    const TCutPlan saturated = Plan(0, -1, 0, -1, 1, 1, 1e-300, 1e300);
    // The quotient is about -1e600, and the count stops at the lowest 32-bit value instead of
    // wrapping to some positive number of passes.
    EXPECT_EQ(saturated.PassCount, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(PassesWritten(saturated), 1);  // no regular pass, the extra one
}

// The sum is formed in the extended format, where 3.4e308 is an ordinary value, so the range error
// arises only when it is stored as a double.
TEST(CutPlan, StoredResultBeyondTheDoubleRangeOverflows)
{
    // EndX + FinishX: 3.4e308 cannot be stored.
    EXPECT_THROW(Plan(1.7e308, 1.7e308, 0, -1, 1, 1, 1, 1.7e308), EOverflow);
    // Just inside the range it can.
    EXPECT_EQ(Plan(1.7e308, 0.8e308, 0, -1, 1, 1, 1e308, 0.8e308).FinishTargetX, 0.8e308 + 0.8e308);
}
