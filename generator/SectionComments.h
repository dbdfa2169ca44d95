// The comments that open a generated program and its parts. The generator writes them; the toolpath reader
// knows each move's part by the last section comment before it, and the job a program states by its opening
// comments. A comment's text is what stands between "(" and ")".
#pragma once

#include <string_view>

namespace cylgen {

// The opening comments, which restate the job: "(Start Point X50.0000 Z0.0000)", "(End Point ...)",
// "(Clearances X1.00 Z1.00)", "(Depth of Cut    Roughing:0.50    Finish:0.05)", and "(Boring)" and
// "(Cutting towards tailstock)" where the direction rules apply. The first four are these starts, followed by
// their numbers; the last two are the whole comment.
inline constexpr std::string_view StartPointComment = "Start Point";
inline constexpr std::string_view EndPointComment = "End Point";
inline constexpr std::string_view ClearancesComment = "Clearances";
inline constexpr std::string_view DepthOfCutComment = "Depth of Cut";
inline constexpr std::string_view BoringComment = "Boring";
inline constexpr std::string_view TowardsTailstockComment = "Cutting towards tailstock";

// Opens the header and footer lines (the whole comment).
inline constexpr std::string_view HeaderComment = "Header";
inline constexpr std::string_view FooterComment = "Footer";
// Opens the finishing cut (the whole comment).
inline constexpr std::string_view FinishingComment = "Finishing Cut";
// Opens the roughing when the controller's own cycle does it (the whole comment).
inline constexpr std::string_view RoughingCycleComment = "Roughing Cycle";
// Open the way point, the approach and a roughing pass: the reader matches these starts, after which the
// generator writes its details (the approach's clearances, the pass number).
inline constexpr std::string_view WaypointCommentStart = "Rapid Move to waypoint";
inline constexpr std::string_view ApproachCommentStart = "Rapid Move to start point";
inline constexpr std::string_view RoughingCommentStart = "Roughing Loop";

}  // namespace cylgen
