// Any 80-bit pattern: the writer never fails, its fast path agrees with the general writer, and the written
// text reads back to the value rounded to four decimals.
#include "generator/NumberText.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace cylgen;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 10)
        return 0;
    ExtendedBits bits;
    std::memcpy(&bits.significand, data, 8);
    std::memcpy(&bits.signExp, data + 8, 2);
    const Extended v = FromBits(bits);
    const Extended mag = Abs(v);
    static const Extended smallest = StrToFloat("1e-5", U'.'), half = StrToFloat("0.00005", U'.'),
                          relative = StrToFloat("1e-17", U'.');
    for (auto pattern : {FloatPattern::Fixed4, FloatPattern::Fixed2To4, FloatPattern::Upto4}) {
        std::string fast, general;
        AppendFloat(fast, pattern, v, U'.');
        const bool finite = !IsNaN(v) && !IsInf(v);
        if (finite && mag >= smallest) {
            detail::AppendFloatReference(general, pattern, v, U'.');
            if (fast != general)
                std::abort();
        }
        if (finite && mag < Extended(1e14)) {
            const Extended back = StrToFloat(fast, U'.');
            if (Abs(back - v) > half + mag * relative)
                std::abort();
        }
    }
    return 0;
}
