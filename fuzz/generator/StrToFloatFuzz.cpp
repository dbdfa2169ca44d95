// The readers take any text: the strict one either reads or raises EConvertError, the lenient one always
// gives a finite double, and a number it reads is written and read back to the same four decimals.
#include "generator/Errors.h"
#include "generator/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

using namespace cylgen;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (DecimalSeparator sep : {U'.', U','}) {
        try {
            const Extended v = StrToFloat(text, sep);
            if (IsNaN(v) || IsInf(v))
                std::abort();
        } catch (const EConvertError&) {
        }
        const double d = SafeStrToFloat(text, 0.5, sep);
        if (!std::isfinite(d))
            std::abort();
        if (std::fabs(d) < 1e13) {
            const std::string written = FormatFloat(FloatPattern::Fixed4, d, sep);
            const double back = SafeStrToFloat(written, 12345, sep);
            if (std::fabs(back - d) > 0.00005 + std::fabs(d) * 1e-15)
                std::abort();
        }
    }
    return 0;
}
