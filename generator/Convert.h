// Converting a job and its set-up between millimetres and inches and between diameter and radius mode: every
// length, feed and surface speed gets the text of its exact converted value, and the option is set. The units
// and mode options alone change only the words of the program; these change the numbers.
#pragma once

#include "generator/Inputs.h"
#include "generator/MachineSetup.h"
#include "generator/NumberText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

enum class TConversion : std::uint8_t {
    ToInches,       // lengths and feeds / 25.4, m/min to ft/min; Units 1
    ToMillimetres,  // x 25.4, ft/min to m/min; Units 0
    ToRadius,       // the lengths along X / 2; MeasurementMode 1
    ToDiameter,     // x 2; MeasurementMode 0
};

struct TConvertedJob {
    TGCodeInputs Inputs;
    TMachineSetup Setup;
    // What was not converted as it stands, one line each ("ClearanceX "abc" is not a number: its fallback 1
    // is converted").
    std::vector<std::string> Notes;
};

// The job converted. A job already in the units or mode asked for comes back as it is. Each number is read
// as the generator reads it, with sep, and written with sep in plain digits (no exponent): the shortest text
// whose number is the exact converted value rounded once, and which converts back to the number it came
// from, so that converting there and back gives the same numbers. A zero keeps its text; an empty set-up field
// stays empty; a text that is no number keeps its text, but a job input's fallback other than 0 is converted
// and written in its place. FinishDOC, the allowance along X and along Z at once, is kept through a change of
// diameter and radius mode, with a note.
TConvertedJob ConvertJob(const TGCodeInputs& inputs, const TMachineSetup& setup, TConversion conversion,
                         DecimalSeparator sep);

// The text of a number text's value times numerator / denominator, by the rule above; none when the text is
// no number, or the result leaves the range of a double.
std::optional<std::string> ConvertedNumberText(std::string_view text, std::uint32_t numerator,
                                               std::uint32_t denominator, DecimalSeparator sep);

}  // namespace cylgen
