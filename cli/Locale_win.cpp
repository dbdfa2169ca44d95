// The decimal point of a locale, as Windows is asked: the regional settings of a language and region.
#include "cli/Locale.h"

#include "base/FileIO.h"

#include <iterator>
#include <string>

#include <windows.h>

namespace cylgen {

const bool UnnamedLocaleIsTheUsers = true;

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

}  // namespace cylgen
