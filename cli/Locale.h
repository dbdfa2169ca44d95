// The decimal separator of the user's locale, for cylgen-cli.
#pragma once

#include "generator/NumberText.h"

#include <functional>
#include <optional>
#include <string>

namespace cylgen {

// Reads one environment variable (nullptr when unset), as getenv does.
using EnvLookup = std::function<const char*(const char* name)>;
// The decimal point of a named locale, as UTF-8 text; nullopt when the locale cannot be loaded.
using RadixLookup = std::function<std::optional<std::string>(const std::string& localeName)>;

// The locale that governs numbers: the first of LC_ALL, LC_NUMERIC and LANG that is set and not empty;
// empty when none is (the C locale; on Windows the user's regional settings).
std::string NumericLocaleName(const EnvLookup& env);

// The locale's decimal point through newlocale and nl_langinfo_l, the process locale left alone; on Windows
// through GetLocaleInfoEx, of the locale of the name's language and region ("de_DE.UTF-8": de-DE), or of the
// user's regional settings for the empty name. Each system's way stands in Locale_posix.cpp or Locale_win.cpp.
std::optional<std::string> SystemLocaleRadix(const std::string& localeName);

// Whether no locale variable set stands for the user's own regional settings (Windows) rather than the C
// locale (POSIX systems).
extern const bool UnnamedLocaleIsTheUsers;

// The locale's decimal point when it is exactly one character, otherwise ".".
DecimalSeparator LocaleDecimalSeparator(const EnvLookup& env, const RadixLookup& radix = SystemLocaleRadix);

}  // namespace cylgen
