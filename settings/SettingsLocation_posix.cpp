// Where the settings file lives, as POSIX systems (Linux) are asked.
#include "settings/SettingsLocationSystem.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace cylgen {

namespace settings_system {

// Making an entry in a folder takes both write and search permission, so both are asked for at
// once.
bool FolderIsWritable(const std::filesystem::path& folder)
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::filesystem::path> UserConfigFolder(const EnvLookup& env)
{
    // An empty function counts as an unset variable, since calling it would throw. An empty value
    // fails the test for '/' because its first character is the terminator.
    const auto absolute = [&](const char* name) {
        const char* value = env ? env(name) : nullptr;
        return value && value[0] == '/' ? std::optional<std::filesystem::path>(value) : std::nullopt;
    };
    // A relative XDG_CONFIG_HOME is passed over as if unset, and HOME is tried.
    if (std::optional<std::filesystem::path> config = absolute("XDG_CONFIG_HOME"))
        return config;
    const std::optional<std::filesystem::path> home = absolute("HOME");
    return home ? std::optional<std::filesystem::path>(*home / ".config") : std::nullopt;
}

bool Exists(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

int FolderProblem(std::filesystem::path folder)
{
    // Climbs to the nearest existing folder. With only /home/u there, /home/u/.config/cylgen and
    // /home/u/.config give ENOENT, and /home/u decides the answer.
    for (;; folder = folder.parent_path()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
        }
        // Only a missing entry justifies looking further up; another error, such as a folder that
        // may not be searched, is itself the reason.
        if (errno != ENOENT)
            return errno;
        // The root is its own parent, so without this stop the loop would not end.
        if (!folder.has_relative_path())
            return ENOENT;
    }
}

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
    // The list was gathered deepest first, so it is walked backwards to make each parent before
    // its child. EEXIST is accepted because another process may have made the folder since the
    // check.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    return 0;
}

}  // namespace settings_system

std::string RunningExecutablePath()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

}  // namespace cylgen
