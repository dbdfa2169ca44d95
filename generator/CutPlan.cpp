#include "generator/CutPlan.h"

#include "generator/Errors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cylgen {

namespace {

using Ext = Extended;

// Storing an extended result into a double: a result beyond the double range is the trapped overflow.
double Store(Ext value)
{
    const double d = static_cast<double>(value);
    if (std::isinf(d) && !IsInf(value))
        throw EOverflow();
    return d;
}

}  // namespace

void ApplyDirectionRules(TCutPlan& p)
{
    // Boring: the tool starts inside and works outward, so the X quantities turn negative.
    if (p.StartX < p.EndX) {
        if (p.ClearX > 0)
            p.ClearX = -p.ClearX;
        if (p.RoughDepth > 0)
            p.RoughDepth = -p.RoughDepth;
        if (p.FinishX > 0)
            p.FinishX = -p.FinishX;
        p.Boring = true;
    }
    // Towards the tailstock: the Z clearance and the axial allowance turn negative. This holds for a zero Z
    // clearance too; otherwise the roughing cuts would end the allowance beyond EndZ, in the finished shoulder.
    if (p.StartZ < p.EndZ) {
        if (p.ClearZ > 0)
            p.ClearZ = -p.ClearZ;
        p.FinishZ = -p.FinishZ;
        p.TowardsTailstock = true;
    }
}

void PlanPasses(TCutPlan& p)
{
    p.FinishTargetX = Store(static_cast<Ext>(p.EndX) + p.FinishX);
    const Ext distance = static_cast<Ext>(p.StartX) - p.FinishTargetX;
    if (p.RoughDepth == 0) {
        if (distance == 0)
            throw EInvalidOp();
        throw EZeroDivide();
    }
    const Ext truncated = Trunc(PassQuotient(p));
    if (truncated > static_cast<Ext>(MaxPassIndex))
        throw ETooManyPasses();
    const Ext minPass = static_cast<Ext>(std::numeric_limits<std::int32_t>::min());
    p.PassCount = truncated < minPass ? std::numeric_limits<std::int32_t>::min() : static_cast<std::int32_t>(truncated);
    p.LastRoughX = Store(static_cast<Ext>(p.StartX) - static_cast<Ext>(p.PassCount) * p.RoughDepth);
    p.Remainder = Store(static_cast<Ext>(p.LastRoughX) - p.FinishTargetX);
    p.ExtraPass = p.Remainder != 0;
    // A quotient just short of a whole number leaves exactly one depth: that is one more regular pass.
    if (p.Remainder == p.RoughDepth) {
        ++p.PassCount;
        p.ExtraPass = false;
    }
    if (PassesWritten(p) > MaxPassesWritten)
        throw ETooManyPasses();
}

std::int64_t PassesWritten(const TCutPlan& p)
{
    const std::int64_t regular = std::max<std::int64_t>(std::int64_t(p.PassCount) + 1, 0);
    return regular + (p.ExtraPass ? 1 : 0);
}

Extended PassQuotient(const TCutPlan& p)
{
    return (static_cast<Ext>(p.StartX) - p.FinishTargetX) / p.RoughDepth;
}

Extended PassX(const TCutPlan& p, std::int32_t i)
{
    return static_cast<Ext>(p.StartX) - static_cast<Ext>(i) * p.RoughDepth;
}

Extended ExtraPassX(const TCutPlan& p)
{
    return (static_cast<Ext>(p.StartX) - static_cast<Ext>(p.PassCount) * p.RoughDepth) - p.Remainder;
}

}  // namespace cylgen
