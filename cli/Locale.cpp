/*
 * Picks the decimal separator from the environment: the variables name a locale, the radix lookup
 * gives its decimal point, and "." stands in when no name means the C locale, the lookup fails or
 * the text is not one character.
 */
#include "cli/Locale.h"

#include "base/Utf8.h"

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

DecimalSeparator LocaleDecimalSeparator(const EnvLookup& env, const RadixLookup& radix)
{
    const std::string name = NumericLocaleName(env);
    if (name.empty() && !UnnamedLocaleIsTheUsers)
        return U'.';  // the C locale
    const std::optional<std::string> text = radix(name);
    if (!text)
        return U'.';
    const long c = SingleUtf8Character(*text);
    return c < 0 ? U'.' : static_cast<DecimalSeparator>(c);
}

}  // namespace cylgen
