// The window's inputs: the record TGCodeInputs, and InputRows, the one list of them that every component
// walks (the settings file reads and writes it, the window fills and reads its controls by it, the
// generator and the stock read its numbers by it).
#pragma once

#include "generator/NumberText.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

// The window's inputs, also the in-memory form of the settings file; InputRows lists them. A record made
// without values holds their fallbacks: the values a start without settings file shows.
struct TGCodeInputs {
    TGCodeInputs();

    bool NumberLines{};
    std::string LineNumberIncrement;
    int Units{};            // 0 millimetres (G21); any other value, -1 included, inches (G20)
    int MeasurementMode{};  // 0 diameter (G7); otherwise radius (G8)
    int FeedRateMode{};     // 0 per minute (G94); otherwise per revolution (G95)
    bool Waypoint{};
    std::string WaypointX;
    std::string WaypointZ;
    std::string StartpointX;
    std::string StartpointZ;
    std::string EndpointX;
    std::string EndpointZ;
    std::string ClearanceX;
    std::string ClearanceZ;
    std::string Feedrate;
    std::string RoughingDOC;
    std::string FinishDOC;
    std::vector<std::string> Header;  // lines without terminators
    std::vector<std::string> Footer;

    bool operator==(const TGCodeInputs&) const = default;
};

// What an input holds and how it is shown, read and written.
enum class TInputKind {
    Check,        // bool, a check box; the file holds "1" or "0"
    Choice,       // int, the item index of an option group (-1 for none); the file holds the index
    WholeNumber,  // text of an edit box that the generator reads as a whole number (StrToIntDef)
    Number,       // text of an edit box that the generator reads as a number (SafeStrToFloat)
    Lines,        // lines of a multi-line box; the file holds their count and then one key per line
};

// One input. Exactly the member pointer of its kind is set (Text for both kinds of edit box).
struct TInputRow {
    // The member of TGCodeInputs and the window's control, both named so.
    std::string_view Name;
    TInputKind Kind;
    // The settings key: the name itself, or for lines the key of their count ("NumberofHeaderLines").
    std::string_view Key;
    // Lines: the stem of their keys, followed by the line's index ("HeaderLine0"); empty otherwise.
    std::string_view LineKey;
    // What the input holds when its key is missing, as the settings file writes it: "1" or "0" for a
    // check box, the item index of an option group, the text of an edit box ("." as its decimal point
    // whatever the user's separator), the count "0" for lines.
    std::string_view Fallback;
    // The value of the fallback text for a check box (0 or 1), an option group (its index) and a number
    // input (the number the generator reads for a text that is none).
    double FallbackValue = 0;
    bool TGCodeInputs::*Check = nullptr;
    int TGCodeInputs::*Choice = nullptr;
    std::string TGCodeInputs::*Text = nullptr;
    std::vector<std::string> TGCodeInputs::*Lines = nullptr;
};

namespace input_rows {

// The value of a plain decimal text ("-" and digits, at most one "."), exact to the double nearest it: the
// digits make an integer that a double holds exactly, and one division by a power of ten rounds once.
constexpr double DecimalValue(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    double digits = 0, scale = 1;
    int count = 0;
    bool point = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = digits * 10 + (c - '0');
            if (point)
                scale *= 10;
            ++count;
        } else {
            throw std::invalid_argument("a fallback number is plain decimal text");
        }
    }
    if (count == 0 || count > 15)
        throw std::invalid_argument("a fallback number has 1 to 15 digits");
    const double value = digits / scale;
    return negative ? -value : value;
}

constexpr TInputRow Check(std::string_view name, bool TGCodeInputs::*member, std::string_view fallback)
{
    TInputRow row{name, TInputKind::Check, name, {}, fallback, DecimalValue(fallback)};
    row.Check = member;
    return row;
}

constexpr TInputRow Choice(std::string_view name, int TGCodeInputs::*member, std::string_view fallback)
{
    TInputRow row{name, TInputKind::Choice, name, {}, fallback, DecimalValue(fallback)};
    row.Choice = member;
    return row;
}

constexpr TInputRow WholeNumber(std::string_view name, std::string TGCodeInputs::*member, std::string_view fallback)
{
    TInputRow row{name, TInputKind::WholeNumber, name, {}, fallback};
    row.Text = member;
    return row;
}

constexpr TInputRow Number(std::string_view name, std::string TGCodeInputs::*member, std::string_view fallback)
{
    TInputRow row{name, TInputKind::Number, name, {}, fallback, DecimalValue(fallback)};
    row.Text = member;
    return row;
}

constexpr TInputRow Lines(std::string_view name, std::vector<std::string> TGCodeInputs::*member,
                          std::string_view countKey, std::string_view lineKey)
{
    TInputRow row{name, TInputKind::Lines, countKey, lineKey, "0"};
    row.Lines = member;
    return row;
}

}  // namespace input_rows

// Every input, in the order in which the settings file writes its keys and the generator reads its numbers.
inline constexpr std::array InputRows = {
    input_rows::Check("NumberLines", &TGCodeInputs::NumberLines, "0"),
    input_rows::WholeNumber("LineNumberIncrement", &TGCodeInputs::LineNumberIncrement, "10"),
    input_rows::Choice("Units", &TGCodeInputs::Units, "0"),
    input_rows::Choice("MeasurementMode", &TGCodeInputs::MeasurementMode, "0"),
    input_rows::Choice("FeedRateMode", &TGCodeInputs::FeedRateMode, "0"),
    input_rows::Check("Waypoint", &TGCodeInputs::Waypoint, "0"),
    input_rows::Number("WaypointX", &TGCodeInputs::WaypointX, "0.0"),
    input_rows::Number("WaypointZ", &TGCodeInputs::WaypointZ, "0.0"),
    input_rows::Number("StartpointX", &TGCodeInputs::StartpointX, "0.0"),
    input_rows::Number("StartpointZ", &TGCodeInputs::StartpointZ, "0.0"),
    input_rows::Number("EndpointX", &TGCodeInputs::EndpointX, "0.0"),
    input_rows::Number("EndpointZ", &TGCodeInputs::EndpointZ, "0.0"),
    input_rows::Number("ClearanceX", &TGCodeInputs::ClearanceX, "1.0"),
    input_rows::Number("ClearanceZ", &TGCodeInputs::ClearanceZ, "1.0"),
    input_rows::Number("Feedrate", &TGCodeInputs::Feedrate, "1.0"),
    input_rows::Number("RoughingDOC", &TGCodeInputs::RoughingDOC, "0.5"),
    input_rows::Number("FinishDOC", &TGCodeInputs::FinishDOC, "0.05"),
    input_rows::Lines("Header", &TGCodeInputs::Header, "NumberofHeaderLines", "HeaderLine"),
    input_rows::Lines("Footer", &TGCodeInputs::Footer, "NumberofFooterLines", "FooterLine"),
};

// The row of a number input (Kind Number), found by its member.
constexpr const TInputRow& NumberRow(std::string TGCodeInputs::*member)
{
    for (const TInputRow& row : InputRows)
        if (row.Kind == TInputKind::Number && row.Text == member)
            return row;
    throw std::invalid_argument("not a number input");
}

// A number input as the generator reads it: its text with SafeStrToFloat and sep, the row's FallbackValue
// for a text that is no number.
double ReadInputNumber(const TGCodeInputs& inputs, std::string TGCodeInputs::*member, DecimalSeparator sep);

}  // namespace cylgen
