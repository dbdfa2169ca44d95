// The settings file of one run of the window as one owner: where it is, the sections the window keeps of its
// own beside the inputs (the controller chosen, where the preview was; more to come), read and saved by name,
// and the one thing a failure to save one of them does. The inputs' own section is saved at the end of the
// run by SaveSettings (Settings.h), as before.
#pragma once

#include "settings/IniFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace cylgen {

// The window's own sections, each apart from the inputs and from one another.
// View › Controller: Name= the controller's name (linuxcnc, fanuc, ...).
inline constexpr std::string_view ControllerSection = "Controller";
inline constexpr std::string_view ControllerKey = "Name";
// Where the user last put the toolpath preview: Left, Top, Width, Height in screen pixels.
inline constexpr std::string_view PreviewPlaceSection = "Toolpath Preview";

class TSettingsFile {
public:
    // `path`: the file saves go to. `startedFrom`: the file the run's inputs were read from, when that is
    // another (the file beside the program, read while the user's configuration folder cannot hold one, see
    // SettingsFileForStart): sections are read from there, so that they agree with the inputs, until a save
    // to `path` succeeds.
    explicit TSettingsFile(std::string path, std::string startedFrom = {});

    // The file saves go to.
    const std::string& Path() const { return path_; }
    // The file sections are read from: `startedFrom` until a save succeeds, Path() from then on.
    const std::string& ReadFrom() const { return readFrom_; }

    // The keys of a section in file order, read by the file's rules (ReadSectionText); none when the file or
    // the section is missing or cannot be read.
    TSectionKeys Section(std::string_view name) const;
    // The value of one key of a section (its letter case ignored); nothing when there is none.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Saves a section: the file's folder made when it is missing (a new user's first save may be this one),
    // the section rewritten at the end of the file in the file's own line ends (those of the file beside the
    // inputs' section, which is saved with CR LF ends whatever the file's), everything else kept byte for byte. A
    // failure throws nothing and shows no box: a section of the window's own is a convenience, and a file that cannot
    // be written is reported once, when the inputs are saved into it at the end of the run. Returns whether the section
    // was saved; LastFailure says why not. Failures that are not the file's (out of memory) leave as they are.
    bool SaveSection(std::string_view name, const TSectionKeys& keys);

    // Why the last save of a section failed, as the error box would say it; empty when it succeeded.
    const std::string& LastFailure() const { return lastFailure_; }

private:
    std::string path_;
    std::string readFrom_;
    std::string lastFailure_;
};

// The value of a key among a section's keys (its letter case ignored); nothing when there is none.
std::optional<std::string> KeyValue(const TSectionKeys& keys, std::string_view key);

// The controller a settings file's text chooses ([Controller] Name=); nothing when it chooses none or an empty
// name. The name is as the file holds it: whether a controller of that name exists is for the caller to say.
std::optional<std::string> ReadControllerName(std::string_view fileText);

// What a run says of a name in [Controller] that names no controller: "<file>: [Controller] Name=haas names no
// controller cylgen knows (linuxcnc, fanuc, grblhal, grbl); the program is written and checked for linuxcnc".
std::string UnknownControllerNote(std::string_view file, std::string_view name, std::string_view known,
                                  std::string_view used);

}  // namespace cylgen
