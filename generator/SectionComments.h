// The comments that open the parts of a generated program. The generator writes them; the toolpath reader
// knows each move's part by the last of them before it. A comment's text is what stands between "(" and ")".
#pragma once

#include <string_view>

namespace cylgen {

// Opens the header and footer lines (the whole comment).
inline constexpr std::string_view HeaderComment = "Header";
inline constexpr std::string_view FooterComment = "Footer";
// Opens the finishing cut (the whole comment).
inline constexpr std::string_view FinishingComment = "Finishing Cut";
// Open the way point, the approach and a roughing pass: the reader matches these starts, after which the
// generator writes its details (the approach's clearances, the pass number).
inline constexpr std::string_view WaypointCommentStart = "Rapid Move to waypoint";
inline constexpr std::string_view ApproachCommentStart = "Rapid Move to start point";
inline constexpr std::string_view RoughingCommentStart = "Roughing Loop";

}  // namespace cylgen
