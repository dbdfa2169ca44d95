// The 80-bit extended format in software: sign, 15-bit exponent, 64-bit significand with its explicit integer
// bit. Every operation gives the result an x87 gives at 64-bit precision with round to nearest, ties to even,
// and its exceptions masked: the same bits, subnormals, signed zeros, infinities and NaNs included. The
// planning arithmetic uses it where the compiler's long double is another format (ARM).
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace cylgen {

class SoftExtended {
public:
    constexpr SoftExtended() = default;
    // Exact: every double is an extended value. A signalling NaN becomes quiet, as the x87 load makes it.
    SoftExtended(double value);
    // Exact for every integer of up to 64 bits.
    template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    explicit SoftExtended(T value)
    {
        if constexpr (std::is_signed_v<T>)
            *this = FromInteger(value < 0,
                                value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
        else
            *this = FromInteger(false, value);
    }

    // The raw format: bit 15 of signExp is the sign, bits 0..14 the biased exponent.
    static constexpr SoftExtended FromBits(std::uint16_t signExp, std::uint64_t significand)
    {
        SoftExtended v;
        v.signExp_ = signExp;
        v.sig_ = significand;
        return v;
    }
    constexpr std::uint16_t SignExp() const { return signExp_; }
    constexpr std::uint64_t Significand() const { return sig_; }

    // Rounded once to the nearest double (ties to even), subnormal doubles included; beyond the double range
    // the result is an infinity.
    explicit operator double() const;
    // Truncated toward zero; NaN and values outside the type give the type's lowest value (the x87's
    // "integer indefinite").
    explicit operator std::int64_t() const;
    explicit operator std::int32_t() const;

    friend SoftExtended operator+(SoftExtended a, SoftExtended b);
    friend SoftExtended operator-(SoftExtended a, SoftExtended b);
    friend SoftExtended operator*(SoftExtended a, SoftExtended b);
    friend SoftExtended operator/(SoftExtended a, SoftExtended b);
    friend constexpr SoftExtended operator-(SoftExtended a)
    {
        a.signExp_ ^= 0x8000;
        return a;
    }
    SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered (every comparison but != is false), -0 equals +0.
    friend bool operator==(SoftExtended a, SoftExtended b);
    friend bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }
    friend bool operator<(SoftExtended a, SoftExtended b);
    friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
    friend bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
    friend bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

    // Rounded toward zero to a whole number, kept in the format; the sign of a zero result is the operand's.
    friend SoftExtended Trunc(SoftExtended a);
    friend constexpr SoftExtended Abs(SoftExtended a)
    {
        a.signExp_ &= 0x7FFF;
        return a;
    }
    friend constexpr bool SignBit(SoftExtended a) { return (a.signExp_ & 0x8000) != 0; }
    // Encodings the x87 refuses as operands (an exponent without the integer bit) count as NaN, as there.
    friend constexpr bool IsNaN(SoftExtended a)
    {
        const unsigned exp = a.signExp_ & 0x7FFF;
        return (exp == 0x7FFF && a.sig_ != 0x8000000000000000u) || (exp != 0 && (a.sig_ >> 63) == 0);
    }
    friend constexpr bool IsInf(SoftExtended a)
    {
        return (a.signExp_ & 0x7FFF) == 0x7FFF && a.sig_ == 0x8000000000000000u;
    }

    // Text "[-]<digits>e<power>" (digits only, at least one; the power in decimal with an optional "-"): its
    // value rounded correctly to the format. A value beyond the format's range gives an infinity, a value
    // below it the nearest subnormal or zero.
    static SoftExtended FromDecimalText(std::string_view text);
    // A finite, non-zero magnitude rounded to 18 significant decimal digits, to nearest with ties to even:
    // digits receives the 18 digit characters, exp10 the power of ten of the first.
    static void Decimal18(SoftExtended magnitude, char digits[18], int& exp10);

private:
    static SoftExtended FromInteger(bool negative, std::uint64_t magnitude);

    std::uint16_t signExp_ = 0;
    std::uint64_t sig_ = 0;
};

}  // namespace cylgen
