// Conversions between number texts and numbers, with the decimal separator passed in (never the process
// locale). The readers take UTF-8 text; the writers append UTF-8 to a string.
#pragma once

#include "generator/Extended.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cylgen {

// One character; "." or the user's regional decimal symbol.
using DecimalSeparator = char32_t;

// Strict reader: blanks, sign, digits, separator, digits, exponent, blanks — nothing else.
// Throws EConvertError("'<text>' is not a valid floating point value") for anything else.
Extended StrToFloat(std::string_view text, DecimalSeparator sep);

// Lenient reader of an edit box: empty text gives the fallback; otherwise the strict reading, then the
// strict reading of the text filtered to "1234567890.eE+-", then the fallback. A value beyond the double
// range also gives the fallback. The minus signs U+2212 and U+FF0D are read as "-" (what an 8-bit code page
// gives back for them); every other character outside ASCII is dropped by the filter. Never throws.
double SafeStrToFloat(std::string_view text, double fallback, DecimalSeparator sep);

// How SafeStrToFloat reads a text, so that a text it does not read as written can be pointed out.
enum class NumberTextReading {
    AsWritten,         // the strict reading
    Lenient,           // the filtered text, which dropped only other ASCII characters ("2.5mm")
    SeparatorDropped,  // the filtered text, which dropped a "," "." or the separator itself ("1,5" with ".")
    OtherDropped,      // the filtered text, which dropped a character outside ASCII (an en dash before "30": 30)
    Fallback,          // empty, unreadable or beyond the double range: the fallback
};
NumberTextReading HowSafeStrToFloatReads(std::string_view text, DecimalSeparator sep);

// Whether a text that SafeStrToFloat reads leniently shows the number it is read as: the number itself, with
// at most a word letter before it ("F 0.2", "X-1.5", as pasted from a program) and a unit after it ("2.5mm",
// "120 mm/min", "180 m/min", "800 rpm"). Anything else dropped ("2 5" read as 25, "2.000f" as 2) is not.
bool ShowsItsNumber(std::string_view text, DecimalSeparator sep);

// The exact decimal value of a number text as SafeStrToFloat reads it: sign, digits and a power of ten,
// value = Digits x 10^Exponent, Digits without leading zeros ("0" for zero). None for a text that gives the
// fallback.
struct TDecimalValue {
    bool Negative = false;
    std::string Digits;
    std::int64_t Exponent = 0;
};
std::optional<TDecimalValue> ExactDecimalValue(std::string_view text, DecimalSeparator sep);

// A double as its shortest exact text, with the decimal separator.
std::string ShortestNumberText(double value, DecimalSeparator sep);

// Integer reader: leading blanks, sign, decimal or hexadecimal ("$", "x", "0x") to the end of the text,
// 32 bits; anything else gives the default.
std::int32_t StrToIntDef(std::string_view text, std::int32_t def);

// The picture patterns the generator writes numbers with.
enum class FloatPattern {
    Fixed4,     // "####0.0000": always four decimals
    Fixed2To4,  // "####0.00##": two to four decimals
    Upto4,      // "####0.####": none to four decimals
    Fixed3,     // "####0.000": always three decimals
    Fixed2To3,  // "####0.00#": two or three decimals
};

// Appends the number written with the pattern. Values of 1e18 and above are written in scientific form.
// The four-decimal patterns round the value's 18 significant digits; the three-decimal ones round the exact
// extended value once, a half thousandth away from zero.
void AppendFloat(std::string& out, FloatPattern pattern, Extended value, DecimalSeparator sep);
std::string FormatFloat(FloatPattern pattern, Extended value, DecimalSeparator sep);

// Integer to text as the C conversion "%i" writes it.
void AppendInt(std::string& out, std::int32_t value);

// Upper-cases every character one for one (the length in characters never changes); a character whose
// capital is another letter's (the micro sign, the long s, the dotless i) stays as it is; bytes that are not
// valid UTF-8 are copied unchanged.
std::string AnsiUpperCase(std::string_view text);

namespace detail {
// The general number writer, which AppendFloat's exact integer fast path must always agree with.
void AppendFloatReference(std::string& out, FloatPattern pattern, Extended value, DecimalSeparator sep);
}  // namespace detail

}  // namespace cylgen
