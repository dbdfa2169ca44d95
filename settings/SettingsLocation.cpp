#include "settings/Settings.h"

#include "base/FileIO.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cylgen {

namespace {

#ifdef _WIN32

// Whether a file can be made in the folder: Windows' permissions are access lists that only an attempt tells,
// so a file that removes itself is made there and closed.
bool FolderIsWritable(const std::filesystem::path& folder)
{
    const std::wstring probe = (folder / (L".cylgen-probe-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp"));
    const HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(h);
    return true;
}

// The user's roaming application data folder: %APPDATA% when it is an absolute path, else what the shell
// knows it as.
std::optional<std::filesystem::path> UserConfigFolder(const EnvLookup& env)
{
    const char* value = env ? env("APPDATA") : nullptr;
    const std::string appData = value ? value : "";
    const bool absolute =
        (appData.size() >= 3 && appData[1] == ':' && (appData[2] == '\\' || appData[2] == '/')) ||
        (appData.size() >= 2 && (appData[0] == '\\' || appData[0] == '/') && appData[0] == appData[1]);
    if (absolute)
        return PathFromUtf8(appData);
    wchar_t* known = nullptr;
    std::optional<std::filesystem::path> folder;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known) == S_OK && known && *known)
        folder = std::filesystem::path(known);
    ::CoTaskMemFree(known);
    return folder;
}

bool Exists(const std::filesystem::path& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

#else

bool FolderIsWritable(const std::filesystem::path& folder)
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config when that is.
std::optional<std::filesystem::path> UserConfigFolder(const EnvLookup& env)
{
    const auto absolute = [&](const char* name) {
        const char* value = env ? env(name) : nullptr;
        return value && value[0] == '/' ? std::optional<std::filesystem::path>(value) : std::nullopt;
    };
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

#endif

}  // namespace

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
    if (FolderIsWritable(folder))
        return beside;
    const std::optional<std::filesystem::path> config = UserConfigFolder(env);
    if (!config)
        return beside;  // nowhere else to go; a save will say that it cannot write
    return Utf8FromPath(*config / "cylgen" / "Data.ini");
}

namespace {

std::string SystemReason(int err)
{
    return std::generic_category().message(err);
}

// Why no file can be made in `folder` once the folders missing on the way to it are made: 0 when one can, else
// the error of the folder in the way (the nearest existing one that may not be written, or one that is no
// folder). Makes nothing.
#ifdef _WIN32

int FolderProblem(std::filesystem::path folder)
{
    for (;; folder = folder.parent_path()) {
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return ENOTDIR;
            return FolderIsWritable(folder) ? 0 : EACCES;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return ErrnoFromWindowsError(error);
        if (!folder.has_relative_path())
            return ENOENT;
    }
}

int MakeFolders(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path f = folder; f.has_relative_path(); f = f.parent_path()) {
        const DWORD attributes = ::GetFileAttributesW(f.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return ENOTDIR;
            break;
        }
        missing.push_back(f);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (!::CreateDirectoryW(it->c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return ErrnoFromWindowsError(::GetLastError());
    return 0;
}

#else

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

#endif

}  // namespace

std::string SettingsFileForStart(const std::string& executablePath, const EnvLookup& env, std::string* problem)
{
    std::string path = SettingsFileFor(executablePath, env);
    std::string beside = SettingsPathFor(executablePath);
    if (path == beside || Exists(PathFromUtf8(path)))
        return path;
    const std::filesystem::path folder = PathFromUtf8(path).parent_path();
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
    if (const int err = MakeFolders(folder); err != 0)
        throw EIniFileException("Unable to write to " + FullPathForMessage(path), SystemReason(err));
}

std::string RunningExecutablePath()
{
#ifdef _WIN32
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size())
            return Utf8FromWide(std::wstring_view(path.data(), n));
        path.resize(path.size() * 2);
    }
#else
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
#endif
}

}  // namespace cylgen
