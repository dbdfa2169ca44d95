#include "generator/Convert.h"

#include "base/Utf8.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

namespace cylgen {

namespace {

// An exact decimal: Digits x 10^Exponent, the digits without leading or trailing zeros ("0" for zero).
struct Decimal {
    std::string Digits = "0";
    std::int64_t Exponent = 0;
};

Decimal Normalised(const std::string& digits, std::int64_t exponent)
{
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return {};
    const std::size_t last = digits.find_last_not_of('0');
    exponent += static_cast<std::int64_t>(digits.size() - 1 - last);
    return {digits.substr(first, last + 1 - first), exponent};
}

Decimal Times(const Decimal& d, std::uint32_t k)
{
    std::string out(d.Digits.size() + 10, '0');
    std::uint64_t carry = 0;
    std::size_t at = out.size();
    for (std::size_t i = d.Digits.size(); i-- > 0;) {
        const std::uint64_t v = static_cast<std::uint64_t>(d.Digits[i] - '0') * k + carry;
        out[--at] = static_cast<char>('0' + v % 10);
        carry = v / 10;
    }
    while (carry > 0) {
        out[--at] = static_cast<char>('0' + carry % 10);
        carry /= 10;
    }
    return Normalised(out.substr(at), d.Exponent);
}

// d / k, exact when the quotient ends within `digits` significant digits (`exact` then true), else cut there.
Decimal Over(const Decimal& d, std::uint32_t k, std::size_t digits, bool& exact)
{
    std::string out;
    std::uint64_t remainder = 0;
    std::int64_t exponent = d.Exponent;
    std::size_t significant = 0;
    for (std::size_t i = 0;; ++i) {
        if (i >= d.Digits.size()) {
            if (remainder == 0 || significant >= digits)
                break;
            --exponent;  // a zero brought down after the digits
        }
        remainder = remainder * 10 + (i < d.Digits.size() ? static_cast<std::uint64_t>(d.Digits[i] - '0') : 0);
        const char digit = static_cast<char>('0' + remainder / k);
        remainder %= k;
        if (significant > 0 || digit != '0')
            ++significant;
        out += digit;
    }
    exact = remainder == 0;
    return Normalised(out, exponent);
}

// The first n significant digits, as they stand (not normalised); `cut` tells whether anything other than zeros
// was left off.
Decimal Truncated(const Decimal& d, std::size_t n, bool& cut)
{
    cut = d.Digits.size() > n;
    if (!cut)
        return d;
    return {d.Digits.substr(0, n), d.Exponent + static_cast<std::int64_t>(d.Digits.size() - n)};
}

// One more in the last digit.
Decimal NextUp(const Decimal& d)
{
    std::string digits = d.Digits;
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0)
        digits.insert(digits.begin(), '1');
    else
        ++digits[i - 1];
    return Normalised(digits, d.Exponent);
}

// The double nearest the value; with `more`, the value lies a little above the digits (a quotient cut short).
// None beyond the range of a double, or below its smallest number.
std::optional<double> Nearest(const Decimal& d, bool more = false)
{
    std::string text = d.Digits;
    std::int64_t exponent = d.Exponent;
    if (more) {
        text += '1';
        --exponent;
    }
    text += 'e';
    text += std::to_string(exponent);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Digits worked out past the last one of a dividend: far more than any double's rounding can tell apart.
constexpr std::size_t GuardDigits = 80;

Decimal Quotient(const Decimal& d, std::uint32_t numerator, std::uint32_t denominator, bool& exact)
{
    const Decimal product = Times(d, numerator);
    return Over(product, denominator, product.Digits.size() + GuardDigits, exact);
}

// Plain digits with the separator, no exponent.
std::string PlainText(bool negative, const Decimal& d, DecimalSeparator sep)
{
    std::string out = negative && d.Digits != "0" ? "-" : "";
    const auto length = static_cast<std::int64_t>(d.Digits.size());
    if (d.Exponent >= 0) {
        out += d.Digits;
        out.append(static_cast<std::size_t>(d.Exponent), '0');
        return out;
    }
    const std::int64_t point = length + d.Exponent;  // digits before the separator
    if (point > 0) {
        out.append(d.Digits, 0, static_cast<std::size_t>(point));
        AppendUtf8(out, sep);
        out.append(d.Digits, static_cast<std::size_t>(point));
    } else {
        out += '0';
        AppendUtf8(out, sep);
        out.append(static_cast<std::size_t>(-point), '0');
        out += d.Digits;
    }
    return out;
}

// The text of value x numerator / denominator: the shortest decimal that rounds to the double nearest the
// exact result and whose own conversion back rounds to the double of the value.
std::optional<std::string> Converted(const TDecimalValue& value, std::uint32_t numerator, std::uint32_t denominator,
                                     DecimalSeparator sep)
{
    const Decimal from = Normalised(value.Digits, value.Exponent);
    const std::optional<double> original = Nearest(from);
    bool exact = true;
    const Decimal result = Quotient(from, numerator, denominator, exact);
    const std::optional<double> target = Nearest(result, !exact);
    if (!original || !target)
        return std::nullopt;
    const auto fits = [&](const Decimal& text) {
        bool back = true;
        const Decimal returned = Quotient(text, denominator, numerator, back);
        return Nearest(text) == target && Nearest(returned, !back) == original;
    };
    for (std::size_t n = 1; n <= result.Digits.size() + 1; ++n) {
        bool cut = false;
        const Decimal below = Truncated(result, n, cut);
        const bool inexact = cut || !exact;
        // The candidate nearer the exact result first: the one above when the next digit is 5 or more.
        const bool upFirst = inexact && (n < result.Digits.size() ? result.Digits[n] >= '5' : false);
        std::optional<Decimal> candidates[2] = {Normalised(below.Digits, below.Exponent), std::nullopt};
        if (inexact)
            candidates[1] = NextUp(below);
        if (upFirst)
            std::swap(candidates[0], candidates[1]);
        for (const std::optional<Decimal>& c : candidates)
            if (c && fits(*c))
                return PlainText(value.Negative, *c, sep);
    }
    return std::nullopt;
}

struct Factor {
    std::uint32_t Numerator = 1, Denominator = 1;
};

// Millimetres to inches and back; metres a minute to feet a minute and back (a foot is 0.3048 m).
constexpr Factor MmToInch{5, 127}, InchToMm{127, 5};
constexpr Factor MPerMinToFtPerMin{1250, 381}, FtPerMinToMPerMin{381, 1250};
constexpr Factor Half{1, 2}, Double{2, 1};

std::string Quoted(std::string_view name, std::string_view text)
{
    return std::string(name) + " \"" + std::string(text) + "\"";
}

// What a job input along each axis is.
TQuantity InputQuantity(std::string_view name)
{
    for (const std::string_view x : {"WaypointX", "StartpointX", "EndpointX", "ClearanceX", "RoughingDOC"})
        if (name == x)
            return TQuantity::LengthX;
    for (const std::string_view z : {"WaypointZ", "StartpointZ", "EndpointZ", "ClearanceZ"})
        if (name == z)
            return TQuantity::LengthZ;
    if (name == "Feedrate")
        return TQuantity::Feed;
    return TQuantity::None;  // FinishDOC, along both axes, has a rule of its own
}

class Converter {
public:
    Converter(TConversion conversion, DecimalSeparator sep, std::vector<std::string>& notes)
        : conversion_(conversion), sep_(sep), notes_(notes)
    {
    }

    // The factor of a quantity in this conversion; none when it stays as it is.
    std::optional<Factor> FactorOf(TQuantity q) const
    {
        switch (conversion_) {
        case TConversion::ToInches:
            if (q == TQuantity::SurfaceSpeed)
                return MPerMinToFtPerMin;
            if (q == TQuantity::LengthX || q == TQuantity::LengthZ || q == TQuantity::Feed)
                return MmToInch;
            return std::nullopt;
        case TConversion::ToMillimetres:
            if (q == TQuantity::SurfaceSpeed)
                return FtPerMinToMPerMin;
            if (q == TQuantity::LengthX || q == TQuantity::LengthZ || q == TQuantity::Feed)
                return InchToMm;
            return std::nullopt;
        case TConversion::ToRadius: return q == TQuantity::LengthX ? std::optional(Half) : std::nullopt;
        case TConversion::ToDiameter: return q == TQuantity::LengthX ? std::optional(Double) : std::nullopt;
        }
        return std::nullopt;
    }

    // A job input: a text that is no number stands for its fallback, which is converted in its place.
    void Input(const TInputRow& row, std::string& text, TQuantity q)
    {
        const std::optional<Factor> f = FactorOf(q);
        if (!f)
            return;
        if (const std::optional<TDecimalValue> value = ExactDecimalValue(text, sep_)) {
            Number(row.Name, text, *value, *f);
            return;
        }
        const std::optional<TDecimalValue> value = ExactDecimalValue(row.Fallback, U'.');
        if (!value || value->Digits == "0")
            return;  // a fallback of 0 is 0 in any units
        const std::string old = text;
        Number(row.Name, text, *value, *f);
        notes_.push_back(Quoted(row.Name, old) + " is not a number: its fallback " +
                         ShortestNumberText(row.FallbackValue, sep_) + " is converted to " + text);
    }

    // A set-up field: empty stays empty; a text that is no number stays as it is.
    void SetupField(std::string_view name, std::string& text, TQuantity q)
    {
        const std::optional<Factor> f = FactorOf(q);
        if (!f || text.empty())
            return;
        if (const std::optional<TDecimalValue> value = ExactDecimalValue(text, sep_))
            Number(name, text, *value, *f);
        else
            notes_.push_back(Quoted(name, text) + " is not a number: it is not converted");
    }

private:
    void Number(std::string_view name, std::string& text, const TDecimalValue& value, Factor f)
    {
        if (value.Digits == "0")
            return;  // zero in any units
        if (std::optional<std::string> converted = Converted(value, f.Numerator, f.Denominator, sep_))
            text = std::move(*converted);
        else
            notes_.push_back(Quoted(name, text) + " is beyond the numbers that can be converted: it is kept as it is");
    }

    TConversion conversion_;
    DecimalSeparator sep_;
    std::vector<std::string>& notes_;
};

}  // namespace

std::optional<std::string> ConvertedNumberText(std::string_view text, std::uint32_t numerator,
                                               std::uint32_t denominator, DecimalSeparator sep)
{
    const std::optional<TDecimalValue> value = ExactDecimalValue(text, sep);
    if (!value)
        return std::nullopt;
    if (value->Digits == "0")
        return value->Negative ? "-0" : "0";
    return Converted(*value, numerator, denominator, sep);
}

TConvertedJob ConvertJob(const TGCodeInputs& inputs, const TMachineSetup& setup, TConversion conversion,
                         DecimalSeparator sep)
{
    TConvertedJob job{inputs, setup, {}};
    const bool inches = inputs.Units != 0, diameter = inputs.MeasurementMode == 0;
    switch (conversion) {
    case TConversion::ToInches:
        if (inches)
            return job;
        job.Inputs.Units = 1;
        break;
    case TConversion::ToMillimetres:
        if (!inches)
            return job;
        job.Inputs.Units = 0;
        break;
    case TConversion::ToRadius:
        if (!diameter)
            return job;
        job.Inputs.MeasurementMode = 1;
        break;
    case TConversion::ToDiameter:
        if (diameter)
            return job;
        job.Inputs.MeasurementMode = 0;
        break;
    }
    Converter c(conversion, sep, job.Notes);
    for (const TInputRow& row : InputRows) {
        if (row.Kind != TInputKind::Number)
            continue;
        if (row.Text == &TGCodeInputs::FinishDOC) {
            // Used along X and along Z at once: units convert it, a change of mode cannot.
            if (conversion == TConversion::ToInches || conversion == TConversion::ToMillimetres)
                c.Input(row, job.Inputs.*row.Text, TQuantity::LengthZ);
            else if (ReadInputNumber(inputs, row.Text, sep) != 0)
                job.Notes.push_back(Quoted(row.Name, inputs.FinishDOC) +
                                    " is the allowance along X and along Z: it is kept, so along X it is now " +
                                    (conversion == TConversion::ToRadius ? "per side" : "on the diameter"));
            continue;
        }
        c.Input(row, job.Inputs.*row.Text, InputQuantity(row.Name));
    }
    const bool surfaceSpeed = !job.Setup.SurfaceSpeed.empty();
    for (const TSetupRow& row : SetupRows) {
        if (row.Kind != TInputKind::Number)
            continue;
        TQuantity q = row.Quantity;
        if (q == TQuantity::Speed)
            q = surfaceSpeed ? TQuantity::SurfaceSpeed : TQuantity::None;
        c.SetupField(row.Name, job.Setup.*row.Text, q);
    }
    return job;
}

}  // namespace cylgen
