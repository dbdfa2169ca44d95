// The decimal point of a locale, as POSIX systems (Linux) are asked.
#include "cli/Locale.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace cylgen {

const bool UnnamedLocaleIsTheUsers = false;

std::optional<std::string> SystemLocaleRadix(const std::string& localeName)
{
    const locale_t loc = ::newlocale(LC_NUMERIC_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return std::nullopt;
    const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
    std::optional<std::string> result;
    if (radix != nullptr)
        result = std::string(radix);
    ::freelocale(loc);
    return result;
}

}  // namespace cylgen
