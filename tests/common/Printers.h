// How tests print the generator's inputs and a decimal separator in their failure messages.
#pragma once

#include "GCode.h"
#include "Utf8.h"

#include <ostream>
#include <string>

namespace cylgen {

// "','" for the separator, as UTF-8.
inline std::string SeparatorText(DecimalSeparator sep)
{
    std::string s = "'";
    AppendUtf8(s, sep);
    return s + "'";
}

// The inputs as the settings file would name them, the texts quoted; header and footer as line counts.
inline void PrintTo(const TGCodeInputs& in, std::ostream* os)
{
    *os << "{StartpointX \"" << in.StartpointX << "\" StartpointZ \"" << in.StartpointZ << "\" EndpointX \""
        << in.EndpointX << "\" EndpointZ \"" << in.EndpointZ << "\" ClearanceX \"" << in.ClearanceX
        << "\" ClearanceZ \"" << in.ClearanceZ << "\" Feedrate \"" << in.Feedrate << "\" RoughingDOC \""
        << in.RoughingDOC << "\" FinishDOC \"" << in.FinishDOC << "\" Units " << in.Units << " MeasurementMode "
        << in.MeasurementMode << " FeedRateMode " << in.FeedRateMode << " NumberLines " << in.NumberLines
        << " LineNumberIncrement \"" << in.LineNumberIncrement << "\" Waypoint " << in.Waypoint;
    if (in.Waypoint)
        *os << " WaypointX \"" << in.WaypointX << "\" WaypointZ \"" << in.WaypointZ << "\"";
    *os << " Header " << in.Header.size() << " lines, Footer " << in.Footer.size() << " lines}";
}

} // namespace cylgen
