/*
 * Reads and saves named sections of the settings file for one run, tracking two paths: the one
 * saves go to and the one reads come from. The object holds no keys itself, so each lookup loads
 * its section again, and a successful save moves later reads to the saved file. The free functions
 * work on keys or text already in memory.
 */
#include "settings/SettingsFile.h"

#include "settings/Settings.h"

#include <utility>

namespace cylgen {

// The fallback copies path_, not the parameter, which has been moved from by then; this relies on
// path_ being declared before readFrom_.
TSettingsFile::TSettingsFile(std::string path, std::string startedFrom)
    : path_(std::move(path)), readFrom_(startedFrom.empty() ? path_ : std::move(startedFrom))
{
}

TSectionKeys TSettingsFile::Section(std::string_view name) const
{
    return LoadSection(readFrom_, name);
}

std::optional<std::string> TSettingsFile::Value(std::string_view section, std::string_view key) const
{
    return KeyValue(Section(section), key);
}

bool TSettingsFile::SaveSection(std::string_view name, const TSectionKeys& keys)
{
    try {
        MakeSettingsFolder(path_);
        // The inputs' section is written with CR LF ends whatever the file's own are: it is no evidence of them.
        cylgen::SaveSection(path_, name, keys, SettingsSection);
    } catch (const EIniFileException& e) {
        lastFailure_ = SaveFailureText(e);
        return false;
    }
    lastFailure_.clear();
    // Reached only when nothing was thrown, so a failed save leaves reads on the file they came
    // from.
    readFrom_ = path_;
    return true;
}

std::optional<std::string> KeyValue(const TSectionKeys& keys, std::string_view key)
{
    // The first matching entry wins.
    for (const auto& [name, value] : keys)
        if (ini::EqualsNoCase(name, key))
            return value;
    return std::nullopt;
}

std::optional<std::string> ReadControllerName(std::string_view fileText)
{
    std::optional<std::string> name = KeyValue(ReadSectionText(fileText, ControllerSection), ControllerKey);
    if (name && name->empty())
        return std::nullopt;
    return name;
}

std::string UnknownControllerNote(std::string_view file, std::string_view name, std::string_view known,
                                  std::string_view used)
{
    std::string note(file);
    note += ": [";
    note += ControllerSection;
    note += "] ";
    note += ControllerKey;
    note += '=';
    note += name;
    note += " names no controller cylgen knows (";
    note += known;
    note += "); the program is written and checked for ";
    note += used;
    return note;
}

}  // namespace cylgen
