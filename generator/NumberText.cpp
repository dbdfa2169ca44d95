#include "generator/NumberText.h"

#include "base/Chars.h"
#include "base/Utf8.h"
#include "generator/Errors.h"
#include "generator/UInt128.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <locale.h>

namespace cylgen {

// ---------------------------------------------------------------------------------------------------------
// Reading

namespace {

// The strict reader's syntax, taken apart: the value is digits (as one integer) × 10^scale, negated when neg.
struct NumberParts {
    bool neg = false;
    std::string_view intDigits;
    std::string_view fracDigits;
    std::int64_t exponent = 0;
};

// Checks the strict syntax: blanks, sign, digits, separator and digits, exponent, blanks, end.
bool ParseStrict(std::string_view text, DecimalSeparator sep, NumberParts& parts)
{
    std::string sepText;
    AppendUtf8(sepText, sep);

    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        parts.neg = text[i] == '-';
        ++i;
    }
    std::size_t start = i;
    while (i < n && IsDigit(text[i]))
        ++i;
    parts.intDigits = text.substr(start, i - start);
    bool tookSomething = i > start;
    if (text.substr(i).starts_with(sepText)) {
        i += sepText.size();
        tookSomething = true;
        start = i;
        while (i < n && IsDigit(text[i]))
            ++i;
        parts.fracDigits = text.substr(start, i - start);
    }
    if (!tookSomething)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            expNeg = text[i] == '-';
            ++i;
        }
        // Digits are taken while the exponent read so far is below 500; one more digit after that is an error.
        std::int64_t e = 0;
        while (i < n && IsDigit(text[i])) {
            if (e >= 500)
                return false;
            e = e * 10 + (text[i] - '0');
            ++i;
        }
        parts.exponent = expNeg ? -e : e;
    }
    while (i < n && text[i] == ' ')
        ++i;
    return i == n;
}

// The nearest double to a text of CanonicalText's form, read in the C locale.
double ReadCanonicalDouble(const std::string& text)
{
#ifdef _WIN32
    // The text has no decimal point, the one thing a locale changes in what strtod reads.
    return std::strtod(text.c_str(), nullptr);
#else
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, c);
#endif
}

// The parts as a plain decimal text "<significant digits>e<power>", which the C locale's readers round
// correctly. Returns false when the value is zero.
bool CanonicalText(const NumberParts& parts, std::string& text)
{
    std::string digits;
    digits.reserve(parts.intDigits.size() + parts.fracDigits.size());
    digits.append(parts.intDigits);
    digits.append(parts.fracDigits);
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return false;
    const std::int64_t scale = parts.exponent - static_cast<std::int64_t>(parts.fracDigits.size());
    text.assign(parts.neg ? "-" : "");
    text.append(digits, first);
    text += 'e';
    text += std::to_string(scale);
    return true;
}

}  // namespace

Extended StrToFloat(std::string_view text, DecimalSeparator sep)
{
    NumberParts parts;
    if (!ParseStrict(text, sep, parts))
        throw EConvertError(text);
    std::string canonical;
    if (!CanonicalText(parts, canonical))
        return Extended(parts.neg ? -0.0 : 0.0);
    const Extended value = ExtendedFromDecimalText(canonical);
    // Beyond the extended range the text is invalid; below it the value simply underflows.
    if (IsInf(value))
        throw EConvertError(text);
    return value;
}

namespace {

enum class ReadResult { Invalid, Value, BeyondDouble };

// One strict reading straight to the nearest double.
ReadResult ReadDouble(std::string_view text, DecimalSeparator sep, double& value)
{
    NumberParts parts;
    if (!ParseStrict(text, sep, parts))
        return ReadResult::Invalid;
    std::string canonical;
    if (!CanonicalText(parts, canonical)) {
        value = parts.neg ? -0.0 : 0.0;
        return ReadResult::Value;
    }
    value = ReadCanonicalDouble(canonical);
    return std::isinf(value) ? ReadResult::BeyondDouble : ReadResult::Value;
}

bool InFilterSet(char c)
{
    return IsDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The minus signs that the round trip through an 8-bit code page gives back as "-": U+2212 MINUS SIGN and
// U+FF0D FULLWIDTH HYPHEN-MINUS, as a word processor or a phone's keyboard types them.
constexpr std::string_view MinusSigns[] = {"\xE2\x88\x92", "\xEF\xBC\x8D"};

// A text as the lenient reader sees it: the minus signs above as "-", everything else as it is. Only a text
// with such a sign is copied, into `spelled`; an ASCII text is always returned as it is.
std::string_view WithAsciiMinus(std::string_view text, std::string& spelled)
{
    if (text.find('\xE2') == std::string_view::npos && text.find('\xEF') == std::string_view::npos)
        return text;
    bool any = false;
    spelled.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto minus = std::find_if(std::begin(MinusSigns), std::end(MinusSigns),
                                        [&](std::string_view m) { return text.substr(i).starts_with(m); });
        if (minus != std::end(MinusSigns)) {
            spelled += '-';
            i += minus->size();
            any = true;
        } else {
            spelled += text[i++];
        }
    }
    return any ? std::string_view(spelled) : text;
}

}  // namespace

double SafeStrToFloat(std::string_view original, double fallback, DecimalSeparator sep)
{
    // Texts are UTF-8 throughout: the round trip through an 8-bit code page keeps every character but the two
    // minus signs that come back as "-".
    if (original.empty())
        return fallback;
    std::string spelled;
    const std::string_view text = WithAsciiMinus(original, spelled);
    double value = 0;
    switch (ReadDouble(text, sep, value)) {
    case ReadResult::Value: return value;
    // Dropping blanks or a separator never makes a number smaller, so the filtered text is beyond too.
    case ReadResult::BeyondDouble: return fallback;
    case ReadResult::Invalid: break;
    }
    // The filter characters are ASCII, so filtering UTF-8 byte by byte keeps exactly them.
    std::string filtered;
    filtered.reserve(text.size());
    for (char c : text)
        if (InFilterSet(c))
            filtered += c;
    return ReadDouble(filtered, sep, value) == ReadResult::Value ? value : fallback;
}

NumberTextReading HowSafeStrToFloatReads(std::string_view original, DecimalSeparator sep)
{
    double value = 0;
    if (original.empty())
        return NumberTextReading::Fallback;
    std::string spelled;
    const std::string_view text = WithAsciiMinus(original, spelled);
    switch (ReadDouble(text, sep, value)) {
    case ReadResult::Value: return NumberTextReading::AsWritten;
    case ReadResult::BeyondDouble: return NumberTextReading::Fallback;
    case ReadResult::Invalid: break;
    }
    std::string filtered;
    bool separatorDropped = false;
    bool otherDropped = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const long c = NextUtf8Character(text, i);
        if (i == start + 1 && InFilterSet(text[start]))
            filtered += text[start];
        else if (c == ',' || c == '.' || c == static_cast<long>(sep) || c == 0x066B /* Arabic decimal separator */)
            separatorDropped = true;
        else if (static_cast<unsigned char>(text[start]) >= 0x80)
            otherDropped = true;
    }
    if (ReadDouble(filtered, sep, value) != ReadResult::Value)
        return NumberTextReading::Fallback;
    if (separatorDropped)
        return NumberTextReading::SeparatorDropped;
    return otherDropped ? NumberTextReading::OtherDropped : NumberTextReading::Lenient;
}

namespace {

// The units a number box may be given after the number, in lower case.
constexpr std::string_view Units[] = {"mm",     "in",  "inch", "\"",    "mm/min", "mm/rev", "in/min",
                                      "in/rev", "ipm", "ipr",  "m/min", "ft/min", "sfm",    "rpm"};

std::string_view TrimSpaces(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool ShowsItsNumber(std::string_view original, DecimalSeparator sep)
{
    std::string spelled;
    std::string_view text = TrimSpaces(WithAsciiMinus(original, spelled));
    // A word letter before the number, as a program writes it.
    if (!text.empty() && std::string_view("XxZzFfSsUuWwDd").find(text.front()) != std::string_view::npos)
        text = TrimSpaces(text.substr(1));
    double value = 0;
    if (ReadDouble(text, sep, value) == ReadResult::Value)
        return true;
    // A unit after it.
    for (const std::string_view unit : Units) {
        if (text.size() <= unit.size())
            continue;
        const std::string_view tail = text.substr(text.size() - unit.size());
        bool same = true;
        for (std::size_t i = 0; i < unit.size(); ++i)
            same = same && Lower(tail[i]) == unit[i];
        if (same && ReadDouble(TrimSpaces(text.substr(0, text.size() - unit.size())), sep, value) == ReadResult::Value)
            return true;
    }
    return false;
}

std::optional<TDecimalValue> ExactDecimalValue(std::string_view original, DecimalSeparator sep)
{
    if (original.empty())
        return std::nullopt;
    std::string spelled;
    std::string_view text = WithAsciiMinus(original, spelled);
    double value = 0;
    std::string filtered;
    switch (ReadDouble(text, sep, value)) {
    case ReadResult::Value: break;
    case ReadResult::BeyondDouble: return std::nullopt;
    case ReadResult::Invalid:
        for (char c : text)
            if (InFilterSet(c))
                filtered += c;
        if (ReadDouble(filtered, sep, value) != ReadResult::Value)
            return std::nullopt;
        text = filtered;
        break;
    }
    NumberParts parts;
    ParseStrict(text, sep, parts);
    TDecimalValue d;
    d.Negative = parts.neg;
    std::string digits(parts.intDigits);
    digits += parts.fracDigits;
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.Digits = "0";
        return d;
    }
    const std::size_t last = digits.find_last_not_of('0');
    d.Digits = digits.substr(first, last + 1 - first);
    d.Exponent = parts.exponent - static_cast<std::int64_t>(parts.fracDigits.size()) +
                 static_cast<std::int64_t>(digits.size() - 1 - last);
    return d;
}

std::string ShortestNumberText(double value, DecimalSeparator sep)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out;
    for (const char* p = buffer; p != end; ++p) {
        if (*p == '.')
            AppendUtf8(out, sep);
        else
            out += *p;
    }
    return out;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t def)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool neg = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == n)
        return def;
    std::uint64_t value = 0;
    if (hex) {
        for (; i < n; ++i) {
            const char c = text[i];
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return def;
            value = value * 16 + digit;
            if (value > 0xFFFFFFFFu)
                return def;
        }
        // All 32 bits taken as a signed number, then negated (in 32 bits) for "-".
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        if (neg)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }
    for (; i < n; ++i) {
        if (!IsDigit(text[i]))
            return def;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value > 2147483648u)
            return def;
    }
    if (neg)
        return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value));
    if (value > 2147483647u)
        return def;
    return static_cast<std::int32_t>(value);
}

// ---------------------------------------------------------------------------------------------------------
// Writing

void AppendInt(std::string& out, std::int32_t value)
{
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

namespace {

constexpr std::uint64_t Pow10(int n)
{
    std::uint64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

void AppendUnsigned(std::string& out, std::uint64_t v)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// Writes a value rounded to four decimals, given as its whole part and its ten-thousandths (0..9999).
void AppendFixed(std::string& out, FloatPattern pattern, bool neg, std::uint64_t whole, unsigned frac,
                 DecimalSeparator sep)
{
    if (whole == 0 && frac == 0)
        neg = false;  // whatever rounded to zero is written as zero, without a sign
    if (neg)
        out += '-';
    AppendUnsigned(out, whole);
    const char d[4] = {char('0' + frac / 1000), char('0' + frac / 100 % 10), char('0' + frac / 10 % 10),
                       char('0' + frac % 10)};
    int count = 4;
    switch (pattern) {
    case FloatPattern::Fixed4:
    case FloatPattern::Fixed3:
    case FloatPattern::Fixed2To3: break;
    case FloatPattern::Fixed2To4:
        while (count > 2 && d[count - 1] == '0')
            --count;
        break;
    case FloatPattern::Upto4:
        while (count > 0 && d[count - 1] == '0')
            --count;
        break;
    }
    if (count == 0)
        return;
    AppendUtf8(out, sep);
    out.append(d, count);
}

// The general writer: the magnitude is first reduced to 18 significant digits (nearest, ties to even, as the
// C library's %.17Le conversion of the exact extended value gives), then written.
void AppendFloatGeneral(std::string& out, FloatPattern pattern, Extended value, DecimalSeparator sep)
{
    const bool neg = SignBit(value);
    char digits[18];
    int exp10 = 0;
    ExtendedDecimal18(Abs(value), digits, exp10);

    if (exp10 >= 18) {
        // Scientific form: 15 significant digits, a dropped 5 or more rounding up, trailing zeros removed.
        char sig[16];
        std::memcpy(sig, digits, 15);
        int n = 15;
        if (digits[15] >= '5') {
            int k = 14;
            while (k >= 0 && sig[k] == '9')
                sig[k--] = '0';
            if (k >= 0) {
                ++sig[k];
            } else {
                sig[0] = '1';
                ++exp10;
            }
        }
        while (n > 1 && sig[n - 1] == '0')
            --n;
        if (neg)
            out += '-';
        out += sig[0];
        if (n > 1) {
            AppendUtf8(out, sep);
            out.append(sig + 1, n - 1);
        }
        out += 'E';
        AppendUnsigned(out, static_cast<std::uint64_t>(exp10));
        return;
    }

    // Fixed form: digit j of the 18 stands for 10^(exp10 - j). Take the whole part and the four decimals, and
    // round half up on the digit for 10^-5.
    auto digitAt = [&](int power) -> unsigned {
        const int j = exp10 - power;
        return (j >= 0 && j < 18) ? static_cast<unsigned>(digits[j] - '0') : 0u;
    };
    std::uint64_t whole = 0;
    for (int power = exp10; power >= 0; --power)
        whole = whole * 10 + digitAt(power);
    unsigned frac = 0;
    for (int power = -1; power >= -4; --power)
        frac = frac * 10 + digitAt(power);
    if (digitAt(-5) >= 5 && ++frac == 10000) {
        frac = 0;
        ++whole;
    }
    AppendFixed(out, pattern, neg, whole, frac, sep);
}

constexpr std::uint64_t Pow5[] = {
    1ull,
    5ull,
    25ull,
    125ull,
    625ull,
    3125ull,
    15625ull,
    78125ull,
    390625ull,
    1953125ull,
    9765625ull,
    48828125ull,
    244140625ull,
    1220703125ull,
    6103515625ull,
    30517578125ull,
    152587890625ull,
    762939453125ull,
    3814697265625ull,
    19073486328125ull,
    95367431640625ull,
    476837158203125ull,
    2384185791015625ull,
    11920928955078125ull,
    59604644775390625ull,
};

// The extended value nearest 1e-5, where the fast writer's range begins.
const Extended& TenToMinus5()
{
    static const Extended value = ExtendedFromDecimalText("1e-5");
    return value;
}

// The fast writer for 1e-5 <= |value| < 1e14, the range of every ordinary coordinate. Exact integer
// arithmetic on the 64-bit significand gives the same 18 digits as the general writer. Returns false when
// the value is outside its range.
bool AppendFloatFast(std::string& out, FloatPattern pattern, Extended value, DecimalSeparator sep)
{
    const Extended mag = Abs(value);
    if (!(mag >= TenToMinus5() && mag < Extended(1e14)))
        return false;
    const ExtendedBits bits = BitsOf(value);
    const std::uint64_t mant = bits.significand;
    const std::uint16_t signExp = bits.signExp;
    const int binExp = (signExp & 0x7FFF) - 16383;  // 2^binExp <= mag < 2^(binExp+1)
    const int shiftBits = 63 - binExp;              // mag = mant / 2^shiftBits

    // q decimals bring the value to 18 significant digits: mag × 10^q lies in [1e17, 1e18).
    int q = 17 - static_cast<int>(std::floor(binExp * 0.30102999566398120));
    UInt128 scaled;
    unsigned s = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (q < 4 || q > 24)
            return false;
        if (shiftBits - q <= 0 || shiftBits - q >= 120)
            return false;
        s = static_cast<unsigned>(shiftBits - q);  // mag × 10^q = mant × 5^q / 2^s
        scaled = Multiply(mant, Pow5[q]);
        const UInt128 whole = scaled >> s;
        if (whole >= UInt128(Pow10(18)))
            --q;
        else if (whole < UInt128(Pow10(17)))
            ++q;
        else
            break;
        if (attempt == 2)
            return false;
    }
    // Round to the 18 digits, to nearest, ties to even.
    std::uint64_t r = (scaled >> s).lo;
    const UInt128 rest = scaled - ((scaled >> s) << s);
    const UInt128 half = UInt128(1) << (s - 1);
    if (rest > half || (rest == half && (r & 1)))
        ++r;
    // Then to four decimals, a dropped digit of 5 or more rounding up.
    std::uint64_t units = r;
    if (q > 4) {
        const std::uint64_t div = Pow10(q - 4);
        units = r / div;
        if (r % div >= div / 2)
            ++units;
    }
    AppendFixed(out, pattern, SignBit(value), units / 10000, static_cast<unsigned>(units % 10000), sep);
    return true;
}

bool IsThousandthsPattern(FloatPattern pattern)
{
    return pattern == FloatPattern::Fixed3 || pattern == FloatPattern::Fixed2To3;
}

// The three-decimal patterns below 1e18: the exact value, its whole part and its thousandths, rounded once
// (a half thousandth or more away from zero) by integer arithmetic on the significand.
void AppendThousandths(std::string& out, FloatPattern pattern, Extended value, DecimalSeparator sep)
{
    const ExtendedBits bits = BitsOf(value);
    const std::uint64_t mant = bits.significand;
    const int binExp = (bits.signExp & 0x7FFF) - 16383;
    const int shiftBits = 63 - binExp;  // |value| = mant / 2^shiftBits, and shiftBits > 3 below 1e18
    std::uint64_t whole = 0;
    std::uint64_t thousandths = 0;
    if (mant != 0 && shiftBits < 128) {
        const unsigned s = static_cast<unsigned>(shiftBits);
        whole = s >= 64 ? 0 : mant >> s;
        const std::uint64_t frac = s >= 64 ? mant : mant & ((std::uint64_t(1) << s) - 1);
        thousandths = ((Multiply(frac, 1000) + (UInt128(1) << (s - 1))) >> s).lo;
        if (thousandths == 1000) {
            thousandths = 0;
            ++whole;
        }
    }
    if (whole == 0 && thousandths == 0) {
        out += '0';
    } else {
        if (SignBit(value))
            out += '-';
        AppendUnsigned(out, whole);
    }
    const char d[3] = {char('0' + thousandths / 100), char('0' + thousandths / 10 % 10), char('0' + thousandths % 10)};
    const int count = pattern == FloatPattern::Fixed2To3 && d[2] == '0' ? 2 : 3;
    AppendUtf8(out, sep);
    out.append(d, static_cast<std::size_t>(count));
}

}  // namespace

namespace detail {
void AppendFloatReference(std::string& out, FloatPattern pattern, Extended value, DecimalSeparator sep)
{
    if (IsNaN(value)) {
        out += "NAN";
    } else if (IsInf(value)) {
        out += value < 0 ? "-INF" : "INF";
    } else if (IsThousandthsPattern(pattern) && Abs(value) < Extended(1e18)) {
        AppendThousandths(out, pattern, value, sep);
    } else if (value == 0) {
        AppendFixed(out, pattern, false, 0, 0, sep);
    } else {
        AppendFloatGeneral(out, pattern, value, sep);
    }
}
}  // namespace detail

void AppendFloat(std::string& out, FloatPattern pattern, Extended value, DecimalSeparator sep)
{
    if (IsThousandthsPattern(pattern)) {
        detail::AppendFloatReference(out, pattern, value, sep);
        return;
    }
    if (AppendFloatFast(out, pattern, value, sep))
        return;
    // Below 1e-5 every value rounds to zero, whatever its 18 digits are.
    if (Abs(value) < TenToMinus5()) {
        AppendFixed(out, pattern, false, 0, 0, sep);
        return;
    }
    detail::AppendFloatReference(out, pattern, value, sep);
}

std::string FormatFloat(FloatPattern pattern, Extended value, DecimalSeparator sep)
{
    std::string s;
    AppendFloat(s, pattern, value, sep);
    return s;
}

// ---------------------------------------------------------------------------------------------------------
// Upper case

namespace {

struct Capital {
    char32_t small, capital;
};

// Sorted by the small character.
constexpr Capital Capitals[] = {
#include "generator/Capitals.inc"
};

// The capital of a character above ASCII (the table says which characters have one that keeps the letter).
char32_t UpperKeepingTheLetter(char32_t c)
{
    const auto* end = std::end(Capitals);
    const auto* at = std::lower_bound(std::begin(Capitals), end, c,
                                      [](const Capital& entry, char32_t key) { return entry.small < key; });
    return at != end && at->small == c ? at->capital : c;
}

}  // namespace

std::string AnsiUpperCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const unsigned char b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out += Upper(static_cast<char>(b0));
            ++i;
            continue;
        }
        // A character is mapped; the bytes of anything that is not well-formed UTF-8 are copied unchanged.
        std::size_t next = i;
        const long cp = NextUtf8Character(text, next);
        if (cp < 0) {
            out.append(text.substr(i, next - i));
            i = next;
            continue;
        }
        AppendUtf8(out, UpperKeepingTheLetter(static_cast<char32_t>(cp)));
        i = next;
    }
    return out;
}

}  // namespace cylgen
