// Number texts in the forms tests name them by: an integer as a string, a number by its picture pattern.
#pragma once

#include "generator/NumberText.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cylgen::test {

// Integer to text as the C conversion "%i" writes it.
inline std::string IntToStr(std::int32_t value)
{
    std::string s;
    AppendInt(s, value);
    return s;
}

// FormatFloat with the pattern given as its picture ("####0.0000", "####0.00##" or "####0.####").
inline std::string FormatFloat(std::string_view pattern, Extended value, DecimalSeparator sep)
{
    if (pattern == "####0.0000")
        return cylgen::FormatFloat(FloatPattern::Fixed4, value, sep);
    if (pattern == "####0.00##")
        return cylgen::FormatFloat(FloatPattern::Fixed2To4, value, sep);
    if (pattern == "####0.####")
        return cylgen::FormatFloat(FloatPattern::Upto4, value, sep);
    throw std::invalid_argument("unsupported number pattern");
}

}  // namespace cylgen::test
