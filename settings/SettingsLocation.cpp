#include "settings/Settings.h"

#include "base/FileIO.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace cylgen {

std::string SettingsPathFor(const std::string& executablePath)
{
    const std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
    return (folder / "Data.ini").string();
}

std::string SettingsFileFor(const std::string& executablePath, const EnvLookup& env)
{
    std::string beside = SettingsPathFor(executablePath);
    std::filesystem::path folder = std::filesystem::path(beside).parent_path();
    if (folder.empty())
        folder = ".";
    if (::access(folder.c_str(), W_OK | X_OK) == 0)
        return beside;
    const auto absolute = [&](const char* name) {
        const char* value = env ? env(name) : nullptr;
        return value && value[0] == '/' ? std::optional<std::filesystem::path>(value) : std::nullopt;
    };
    std::optional<std::filesystem::path> config = absolute("XDG_CONFIG_HOME");
    if (!config) {
        const std::optional<std::filesystem::path> home = absolute("HOME");
        if (!home)
            return beside;  // nowhere else to go; a save will say that it cannot write
        config = *home / ".config";
    }
    return (*config / "cylgen" / "Data.ini").string();
}

namespace {

std::string SystemReason(int err)
{
    return std::generic_category().message(err);
}

// Why no file can be made in `folder` once the folders missing on the way to it are made: 0 when one can, else
// the error of the folder in the way (the nearest existing one that may not be written, or one that is no
// folder). Makes nothing.
int FolderProblem(std::filesystem::path folder)
{
    for (;; folder = folder.parent_path()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
        }
        if (errno != ENOENT)
            return errno;
        if (!folder.has_relative_path())
            return ENOENT;
    }
}

// Makes `folder` and those missing on the way to it, for the user alone, as configuration folders are.
// Returns 0, or the error of the first that cannot be made.
int MakeFolders(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path f = folder; f.has_relative_path(); f = f.parent_path()) {
        struct stat st {};
        if (::stat(f.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            break;
        }
        if (errno != ENOENT)
            return errno;
        missing.push_back(f);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    return 0;
}

}  // namespace

std::string SettingsFileForStart(const std::string& executablePath, const EnvLookup& env, std::string* problem)
{
    std::string path = SettingsFileFor(executablePath, env);
    std::string beside = SettingsPathFor(executablePath);
    struct stat st {};
    if (path == beside || ::lstat(path.c_str(), &st) == 0)
        return path;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    int reason = FolderProblem(folder);
    std::optional<std::string> start;
    try {
        start = ReadSettingsFile(beside);
    } catch (const EFileError&) {
        // No file beside the executable, or none that can be read: the start is from the fallbacks.
    }
    if (reason == 0 && start) {
        reason = MakeFolders(folder);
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
        *problem = "cannot keep the settings in " + FullPathForMessage(folder.string()) + ": " + SystemReason(reason) +
                   (start ? "; reading " + FullPathForMessage(beside) : "; every input takes its fallback");
    return start ? beside : path;
}

void MakeSettingsFolder(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        return;
    if (const int err = MakeFolders(folder); err != 0)
        throw EIniFileException("Unable to write to " + FullPathForMessage(path), SystemReason(err));
}

std::string RunningExecutablePath()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

}  // namespace cylgen
