// The extended type of the planning arithmetic and of the number texts: the 80-bit format with a 64-bit
// significand, rounding to nearest with ties to even after every operation. On x86 that is the compiler's long
// double, computed by the x87; elsewhere (or when CYLGEN_SOFT_EXTENDED is set to 1) the software type,
// which gives the same bits. Code written against Extended and the helpers below builds with either.
#pragma once

#include "generator/SoftExtended.h"

#include <cstdint>
#include <cstring>
#include <string>

#if !defined(CYLGEN_SOFT_EXTENDED)
#if defined(__x86_64__) || defined(__i386__)
#define CYLGEN_SOFT_EXTENDED 0
#else
#define CYLGEN_SOFT_EXTENDED 1
#endif
#endif

#if !CYLGEN_SOFT_EXTENDED
#include <cmath>
#include <limits>
#endif

namespace cylgen {

#if CYLGEN_SOFT_EXTENDED
using Extended = SoftExtended;
#else
static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
              "the hardware extended type needs the x87 80-bit format");
using Extended = long double;

inline long double Trunc(long double v)
{
    return std::trunc(v);
}
inline long double Abs(long double v)
{
    return std::fabs(v);
}
inline bool SignBit(long double v)
{
    return std::signbit(v);
}
inline bool IsNaN(long double v)
{
    return std::isnan(v);
}
inline bool IsInf(long double v)
{
    return std::isinf(v);
}
#endif

// The fields of the format: bit 15 of signExp is the sign, bits 0..14 the biased exponent (bias 16383); the
// significand carries its integer bit (bit 63) explicitly.
struct ExtendedBits {
    std::uint16_t signExp = 0;
    std::uint64_t significand = 0;
};

inline ExtendedBits BitsOf(Extended v)
{
#if CYLGEN_SOFT_EXTENDED
    return {v.SignExp(), v.Significand()};
#else
    ExtendedBits bits;
    std::memcpy(&bits.significand, &v, 8);
    std::memcpy(&bits.signExp, reinterpret_cast<const char*>(&v) + 8, 2);
    return bits;
#endif
}

inline Extended FromBits(ExtendedBits bits)
{
#if CYLGEN_SOFT_EXTENDED
    return SoftExtended::FromBits(bits.signExp, bits.significand);
#else
    long double v = 0;
    std::memcpy(&v, &bits.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &bits.signExp, 2);
    return v;
#endif
}

// The value of a text "[-]<digits>e<power>" (the form the number reader hands on), correctly rounded: an
// infinity beyond the format's range, a subnormal or zero below it. Never depends on the process locale.
Extended ExtendedFromDecimalText(const std::string& text);

// A finite, non-zero magnitude rounded to 18 significant digits (nearest, ties to even): the 18 digit
// characters, and the power of ten of the first.
void ExtendedDecimal18(Extended magnitude, char digits[18], int& exp10);

}  // namespace cylgen
