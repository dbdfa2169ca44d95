#include "generator/Extended.h"

#if !CYLGEN_SOFT_EXTENDED
#include <charconv>
#include <cstdlib>
#include <locale.h>
#endif

namespace cylgen {

#if CYLGEN_SOFT_EXTENDED

Extended ExtendedFromDecimalText(const std::string& text)
{
    return SoftExtended::FromDecimalText(text);
}

void ExtendedDecimal18(Extended magnitude, char digits[18], int& exp10)
{
    SoftExtended::Decimal18(magnitude, digits, exp10);
}

#else

Extended ExtendedFromDecimalText(const std::string& text)
{
#ifdef _WIN32
    // MinGW-w64's own strtold, which rounds to the x87 format. The texts given here have no decimal point,
    // the one thing a locale changes in what it reads.
    return std::strtold(text.c_str(), nullptr);
#else
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtold_l(text.c_str(), nullptr, c);
#endif
}

void ExtendedDecimal18(Extended magnitude, char digits[18], int& exp10)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17);
    // buf holds "d.ddddddddddddddddde±x…".
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, 17);
    std::from_chars(buf + 21, res.ptr, exp10);
    if (buf[20] == '-')
        exp10 = -exp10;
}

#endif

}  // namespace cylgen
