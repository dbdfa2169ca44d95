// The lines of a multi-line text box, as the generator and the settings file read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

// A line is read up to this many characters.
inline constexpr std::size_t MaxBoxLineChars = 4096;

// Splits a box's text into its lines (ForEachLine: CR LF, LF, CR, U+2028 and U+2029 end a line; a last line
// that is empty is not counted), each cut to its first MaxBoxLineChars characters (UTF-8 code points).
std::vector<std::string> SplitBoxLines(std::string_view text);

// The text a box holds when each line is added as a memo line is: every line followed by "\n".
std::string JoinBoxLines(const std::vector<std::string>& lines);

}  // namespace cylgen
