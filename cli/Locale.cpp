#include "cli/Locale.h"

#include "base/Utf8.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace cylgen {

std::string NumericLocaleName(const EnvLookup& env)
{
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = env(var);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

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

DecimalSeparator LocaleDecimalSeparator(const EnvLookup& env, const RadixLookup& radix)
{
    const std::string name = NumericLocaleName(env);
    if (name.empty())
        return U'.';
    const std::optional<std::string> text = radix(name);
    if (!text)
        return U'.';
    const long c = SingleUtf8Character(*text);
    return c < 0 ? U'.' : static_cast<DecimalSeparator>(c);
}

}  // namespace cylgen
