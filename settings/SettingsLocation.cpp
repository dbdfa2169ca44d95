// Where the settings file lives: the rule for the window and cylgen-cli alike. What the system is asked for
// (whether a folder may be written, the user's configuration folder, making folders, the running executable)
// stands in SettingsLocation_posix.cpp and SettingsLocation_win.cpp.
#include "settings/Settings.h"

#include "settings/SettingsLocationSystem.h"

#include "base/FileIO.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

namespace cylgen {

std::string SettingsPathFor(const std::string& executablePath)
{
    const std::filesystem::path folder = PathFromUtf8(executablePath).parent_path();
    return Utf8FromPath(folder / "Data.ini");
}

std::string SettingsFileFor(const std::string& executablePath, const EnvLookup& env)
{
    std::string beside = SettingsPathFor(executablePath);
    std::filesystem::path folder = PathFromUtf8(beside).parent_path();
    if (folder.empty())
        folder = ".";
    if (settings_system::FolderIsWritable(folder))
        return beside;
    const std::optional<std::filesystem::path> config = settings_system::UserConfigFolder(env);
    if (!config)
        return beside;  // nowhere else to go; a save will say that it cannot write
    return Utf8FromPath(*config / "cylgen" / "Data.ini");
}

namespace {

std::string SystemReason(int err)
{
    return std::generic_category().message(err);
}

}  // namespace

std::string SettingsFileForStart(const std::string& executablePath, const EnvLookup& env, std::string* problem)
{
    std::string path = SettingsFileFor(executablePath, env);
    std::string beside = SettingsPathFor(executablePath);
    if (path == beside || settings_system::Exists(PathFromUtf8(path)))
        return path;
    const std::filesystem::path folder = PathFromUtf8(path).parent_path();
    int reason = settings_system::FolderProblem(folder);
    std::optional<std::string> start;
    try {
        start = ReadSettingsFile(beside);
    } catch (const EFileError&) {
        // No file beside the executable, or none that can be read: the start is from the fallbacks.
    }
    if (reason == 0 && start) {
        reason = settings_system::MakeFolders(folder);
        if (reason == 0) {
            try {
                ReplaceFileAtomically(path, *start);
                return path;
            } catch (const EFileError& e) {
                reason = e.Errno != 0 ? e.Errno : EIO;
            }
        }
    }
    if (reason == 0)
        return path;  // nothing to start from; the first save makes the folder
    // The user's folder cannot hold the settings: the file beside the executable is all there is.
    if (problem)
        *problem = "cannot keep the settings in " + FullPathForMessage(Utf8FromPath(folder)) + ": " +
                   SystemReason(reason) +
                   (start ? "; reading " + FullPathForMessage(beside) : "; every input takes its fallback");
    return start ? beside : path;
}

void MakeSettingsFolder(const std::string& path)
{
    const std::filesystem::path folder = PathFromUtf8(path).parent_path();
    if (folder.empty())
        return;
    if (const int err = settings_system::MakeFolders(folder); err != 0)
        throw EIniFileException("Unable to write to " + FullPathForMessage(path), SystemReason(err));
}

}  // namespace cylgen
