// What each system's half of the settings file's location gives the shared rule (SettingsLocation.cpp): the
// POSIX half in SettingsLocation_posix.cpp, the Windows half in SettingsLocation_win.cpp, one of them chosen by
// the build. RunningExecutablePath (Settings.h) is each half's too.
#pragma once

#include "settings/Settings.h"

#include <filesystem>
#include <optional>

namespace cylgen::settings_system {

// Whether a file can be made in the folder.
bool FolderIsWritable(const std::filesystem::path& folder);

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config when that
// is; on Windows the roaming application data folder (%APPDATA% when it is an absolute path, else what the
// shell knows it as). Nothing when there is none.
std::optional<std::filesystem::path> UserConfigFolder(const EnvLookup& env);

// Whether anything stands at the path (a dangling link included on POSIX).
bool Exists(const std::filesystem::path& path);

// Why no file can be made in `folder` once the folders missing on the way to it are made: 0 when one can, else
// the errno of the folder in the way (the nearest existing one that may not be written, or one that is no
// folder). Makes nothing.
int FolderProblem(std::filesystem::path folder);

// Makes `folder` and those missing on the way to it, for the user alone where the system has such modes, as
// configuration folders are. Returns 0, or the errno of the first that cannot be made.
int MakeFolders(const std::filesystem::path& folder);

}  // namespace cylgen::settings_system
