// Where the settings file lives, as Windows is asked: through the wide (UTF-16) functions.
#include "settings/SettingsLocationSystem.h"

#include "base/FileIO.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>

namespace cylgen {

namespace settings_system {

// Windows' permissions are access lists that only an attempt tells, so a file that removes itself is made
// there and closed.
bool FolderIsWritable(const std::filesystem::path& folder)
{
    // The process id keeps two running programs from probing with the same name. CREATE_NEW fails
    // on a name already taken, so an existing file is neither opened nor deleted on close.
    const std::wstring probe = (folder / (L".cylgen-probe-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp"));
    const HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(h);
    return true;
}

std::optional<std::filesystem::path> UserConfigFolder(const EnvLookup& env)
{
    const char* value = env ? env("APPDATA") : nullptr;
    const std::string appData = value ? value : "";
    // Accepts a drive with a separator, as in C:\Data, or two equal leading separators, as in
    // \\server\share. C:Data and \Data are refused, because they depend on the current folder or
    // drive.
    const bool absolute =
        (appData.size() >= 3 && appData[1] == ':' && (appData[2] == '\\' || appData[2] == '/')) ||
        (appData.size() >= 2 && (appData[0] == '\\' || appData[0] == '/') && appData[0] == appData[1]);
    if (absolute)
        return PathFromUtf8(appData);
    wchar_t* known = nullptr;
    std::optional<std::filesystem::path> folder;
    // The shell allocates the string, and the caller frees it whether or not the call succeeded;
    // freeing null does nothing. The path is copied into `folder` before that.
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known) == S_OK && known && *known)
        folder = std::filesystem::path(known);
    ::CoTaskMemFree(known);
    return folder;
}

bool Exists(const std::filesystem::path& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int FolderProblem(std::filesystem::path folder)
{
    // Climbs until something exists. If C:\A is a folder but C:\A\B is missing, C:\A\B\cylgen
    // takes two steps up and C:\A is probed.
    for (;; folder = folder.parent_path()) {
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return ENOTDIR;
            // The probe answers only yes or no, so each refusal is reported as EACCES.
            return FolderIsWritable(folder) ? 0 : EACCES;
        }
        // Read straight after the failed call, before another system call can replace it. Windows
        // reports a missing last part and a missing parent as different errors, and both mean
        // going one folder up.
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
    // Gathered deepest first, so made in reverse, parents before children. A folder that another
    // process made in the meantime counts as success. Those made here take the permissions Windows
    // gives by default, as no security attributes are passed.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (!::CreateDirectoryW(it->c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return ErrnoFromWindowsError(::GetLastError());
    return 0;
}

}  // namespace settings_system

std::string RunningExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // On success the count leaves out the terminator and is below the buffer size. A count
        // equal to the size means the path was cut, so the buffer is doubled and the call
        // repeated: 260, 520, 1040 and so on.
        if (n < path.size())
            return Utf8FromWide(std::wstring_view(path.data(), n));
        path.resize(path.size() * 2);
    }
}

}  // namespace cylgen
