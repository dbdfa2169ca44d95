// Any 80-bit pattern: the writer never fails, its fast path agrees with the general writer, and the written
// text reads back to the value rounded to four decimals.
#include "NumberText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace cylgen;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 10)
        return 0;
    long double v = 0;
    std::memcpy(&v, data, 10);
    for (auto pattern : {FloatPattern::Fixed4, FloatPattern::Fixed2To4, FloatPattern::Upto4}) {
        std::string fast, general;
        AppendFloat(fast, pattern, v, U'.');
        if (std::isfinite(v) && std::fabs(v) >= 1e-5L) {
            detail::AppendFloatReference(general, pattern, v, U'.');
            if (fast != general)
                std::abort();
        }
        if (std::isfinite(v) && std::fabs(v) < 1e14L) {
            const long double back = StrToFloat(fast, U'.');
            if (std::fabs(back - v) > 0.00005L + std::fabs(v) * 1e-17L)
                std::abort();
        }
    }
    return 0;
}
