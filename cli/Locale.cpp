#include "cli/Locale.h"

#include "base/FileIO.h"
#include "base/Utf8.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <langinfo.h>
#include <locale.h>
#endif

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

#ifdef _WIN32

std::optional<std::string> SystemLocaleRadix(const std::string& localeName)
{
    // A POSIX locale name ("de_DE.UTF-8", "C") stands for the Windows locale of its language and region
    // ("de-DE"); the empty name for the user's own regional settings.
    std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    if (name == "C" || name == "POSIX")
        return ".";
    for (char& c : name)
        c = c == '_' ? '-' : c;
    const std::wstring wide(name.begin(), name.end());
    if (name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-") !=
            std::string::npos ||
        (!name.empty() && !::IsValidLocaleName(wide.c_str())))
        return std::nullopt;
    wchar_t radix[8] = {};
    const int n = ::GetLocaleInfoEx(name.empty() ? LOCALE_NAME_USER_DEFAULT : wide.c_str(), LOCALE_SDECIMAL, radix,
                                    static_cast<int>(std::size(radix)));
    if (n <= 0)
        return std::nullopt;
    return Utf8FromWide(std::wstring_view(radix, static_cast<std::size_t>(n - 1)));
}

#else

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

#endif

DecimalSeparator LocaleDecimalSeparator(const EnvLookup& env, const RadixLookup& radix)
{
    const std::string name = NumericLocaleName(env);
#ifndef _WIN32
    if (name.empty())
        return U'.';  // the C locale
#endif
    // On Windows no variable set means the user's regional settings.
    const std::optional<std::string> text = radix(name);
    if (!text)
        return U'.';
    const long c = SingleUtf8Character(*text);
    return c < 0 ? U'.' : static_cast<DecimalSeparator>(c);
}

}  // namespace cylgen
