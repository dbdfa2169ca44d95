// Cut planning: the direction rules and the roughing pass arithmetic.
//
// The arithmetic is bit-exact on purpose: the pass count depends on the last bits of a quotient, so every
// formula is computed in the 80-bit extended format (Extended), one operation at a time from left to right,
// and rounded to double only where a quantity is stored in this record.
#pragma once

#include "generator/Extended.h"

#include <cstdint>

namespace cylgen {

struct TCutPlan {
    // Read from the inputs by the generator; StartX..EndZ never change afterwards.
    double StartX = 0, StartZ = 0, EndX = 0, EndZ = 0;
    // Read as absolute values; the direction rules give them their signs.
    double ClearX = 0, ClearZ = 0, RoughDepth = 0, FinishX = 0, FinishZ = 0;

    bool Boring = false;            // start X below end X: the tool works outward
    bool TowardsTailstock = false;  // start Z below end Z

    // Set by PlanPasses.
    double FinishTargetX = 0;    // X of the last roughing cut: EndX + FinishX
    std::int32_t PassCount = 0;  // regular passes are numbered 0..PassCount
    double LastRoughX =
        0;                 // StartX - PassCount * RoughDepth, before a remainder of one roughing depth raises PassCount
    double Remainder = 0;  // LastRoughX - FinishTargetX
    bool ExtraPass = false;  // one more pass at FinishTargetX follows the regular ones
};

// Passes beyond this many are refused (ETooManyPasses): the truncated quotient may be at most this.
inline constexpr std::int64_t MaxPassIndex = 99999;
// At most this many roughing passes are written, regular and extra together (ETooManyPasses beyond).
inline constexpr std::int64_t MaxPassesWritten = 100000;

// Boring rule (start X < end X) then tailstock rule (start Z < end Z). Never fails.
void ApplyDirectionRules(TCutPlan& plan);

// Pass planning. Throws EZeroDivide / EInvalidOp for a zero roughing depth, EOverflow when a stored result
// leaves the double range, ETooManyPasses above MaxPassIndex or when more than MaxPassesWritten passes
// would be written.
void PlanPasses(TCutPlan& plan);

// The distance to be roughed over the roughing depth, extended: (StartX - FinishTargetX) / RoughDepth. The
// pass count is its whole part. Needs FinishTargetX and a roughing depth other than zero.
Extended PassQuotient(const TCutPlan& plan);

// The roughing passes the program holds: the regular ones 0..PassCount (none when PassCount is negative)
// and the extra one.
std::int64_t PassesWritten(const TCutPlan& plan);

// Extended X of regular pass i: StartX - i * RoughDepth.
Extended PassX(const TCutPlan& plan, std::int32_t i);
// Extended X of the extra pass: (StartX - PassCount * RoughDepth) - Remainder.
Extended ExtraPassX(const TCutPlan& plan);

}  // namespace cylgen
