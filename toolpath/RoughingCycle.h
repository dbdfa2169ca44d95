// The lathe's roughing and finishing cycles (G71 and G70) expanded into the straight moves the controller makes,
// so that they are drawn and checked like any other move. Each controller's own cycle is followed:
//
// LinuxCNC (G71 Q D I R, G70 Q D E P, the profile in an O subroutine). The profile runs from the cycle's start
// point through the subroutine's points. It is offset by D (a true offset: D on both X and Z). The passes are
// cut at the start point's X and then every I towards the profile; each pass feeds along Z to the offset
// profile, leaves it at 45 degrees by R, returns at that height to R short of the pass's start and comes down
// again at 45 degrees. Once the next pass would lie below the offset profile, the tool goes down to it and
// follows it to its end, and then up to the start point's X if the profile ends below it; the cycle ends
// there. G70 goes to the profile's first point at rapid and along the profile at feed, once per pass P, from
// the distance D to E.
//
// Fanuc-style (G71 U R / G71 P Q U W F, the profile in the blocks P to Q; G70 P Q). Type I: the profile's
// first block moves X only. The profile is shifted by the allowances U/2 (X, U a diameter) and W (Z). The
// passes are cut every U of the first block (a radius) from the start point's X towards the profile, each
// feeding along Z to the shifted profile, leaving it at 45 degrees by R and returning to the start point's Z
// at rapid; then the tool goes to the shifted profile's first point as the first profile block does (G0 or
// G1), follows the shifted profile at feed and returns to the start point at rapid. G70 runs the profile as
// written and returns to the start point at rapid.
//
// Only straight profiles monotonic in X and Z are expanded; a cycle that is not (arcs, a pocket, a profile
// going back in Z, type II, an allowance that would round a corner) is refused with the reason.
#pragma once

#include "toolpath/Toolpath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cylgen {

// A point of the profile or of the expansion: X a radius.
struct TCyclePoint {
    double X = 0, Z = 0;
};

// A profile point with the motion that reaches it (the profile's G0 or G1).
struct TProfilePoint {
    TCyclePoint At;
    TMoveKind Kind = TMoveKind::Feed;
};

// One move of an expanded cycle.
enum class TCyclePart : std::uint8_t {
    Pass,     // a roughing pass: the way down to it, the cut, the retract and the way back
    Contour,  // the roughing cycle's last pass along the profile with its allowance
    Finish,   // the finishing cycle
};
struct TCycleMove {
    TCyclePoint To;
    TMoveKind Kind = TMoveKind::Rapid;
    TCyclePart Part = TCyclePart::Pass;
    std::int32_t Pass = 0;  // the roughing pass, from 1; the finishing pass, from 1
};

struct TCycleExpansion {
    std::vector<TCycleMove> Moves;
    std::string Refusal;  // why the cycle is not expanded; empty when it is
};

// LinuxCNC's G71: from the start point, the profile's points after it, the allowance D, the depth of a pass I
// and the retract R.
TCycleExpansion ExpandLinuxCncRoughing(TCyclePoint start, const std::vector<TProfilePoint>& profile, double d, double i,
                                       double r);
// LinuxCNC's G70: the passes P (at least 1) from the distance D down to E.
TCycleExpansion ExpandLinuxCncFinishing(TCyclePoint start, const std::vector<TProfilePoint>& profile, double d,
                                        double e, int passes);
// A Fanuc-style lathe's G71 type I: the depth of a pass (a radius), the retract, the allowances in X (on the
// radius, signed as U/2) and Z (W).
TCycleExpansion ExpandFanucRoughing(TCyclePoint start, const std::vector<TProfilePoint>& profile, double depth,
                                    double retract, double allowanceX, double allowanceZ);
// A Fanuc-style lathe's G70.
TCycleExpansion ExpandFanucFinishing(TCyclePoint start, const std::vector<TProfilePoint>& profile);

}  // namespace cylgen
