// The plausibility check: what a program asks of the machine that a machinist would not mean, judged from
// the program's text (the toolpath model read from it), so a program edited by hand is judged as a written one.
//
// The limits, in one table by units and feed mode (TFeedLimits):
//   - a feed per revolution of 2 mm (0.08 in) or more is flagged: no turning tool takes that on a turn, and it
//     is what a feed per minute written in the wrong mode gives;
//   - a feed per revolution above 1 mm (0.04 in) or below 0.01 mm (0.0004 in), a feed per minute below 5 mm
//     (0.2 in) or above 10 000 mm (400 in) is a warning that names the cutting time the feed gives and the
//     other feed mode;
//   - more than 1 000 roughing passes is a warning with their number and the cutting time;
//   - constant surface speed (G96) without a spindle speed limit (its D) is a warning: on a small diameter the
//     spindle runs up to the machine's maximum.
// Each feed is judged once, at the line of its F word where feed moves first run with it.
#pragma once

#include "toolpath/Finding.h"

#include <vector>

namespace cylgen {

struct TToolpath;

// Feeds outside [Low, High] give a warning, feeds of Flag or more a flagged finding (in the units a minute or a
// turn of the spindle).
struct TFeedLimits {
    double Low;
    double High;
    double Flag;
};
const TFeedLimits& FeedLimits(bool inches, bool perRev);

// More roughing passes than this give a warning.
inline constexpr int MaxPlausibleRoughingPasses = 1000;

// The findings (source Plausibility; a flagged feed unsafe, the rest warnings) in the order: feeds (in the
// order of the program), roughing passes, surface speed.
std::vector<TFinding> CheckPlausibility(const TToolpath& path);

}  // namespace cylgen
