// The integer reader takes any text, and every value it gives is read back from its own "%i" text.
#include "generator/NumberText.h"
#include "tests/common/NumberTexts.h"

#include <cstdlib>
#include <string_view>

using namespace cylgen;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int32_t v = StrToIntDef(text, 7);
    if (StrToIntDef(test::IntToStr(v), 7 ^ v ^ 1) != v)
        std::abort();
    return 0;
}
