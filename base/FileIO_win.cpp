// The file operations on Windows, through the wide (UTF-16) file functions: the same operations as on POSIX
// systems, with Windows' own reasons for a failure.
#include "base/FileIO.h"

#include "base/FileIOSystem.h"
#include "base/TerminalText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <windows.h>

namespace cylgen {

using fileio::Fail;

// Measures first, with a null output, then converts into a string of that size. As the length is
// passed explicitly, no terminator is counted or written; std::wstring adds its own, which the
// c_str() calls in this file rely on.
std::wstring WideFromUtf8(std::string_view text)
{
    // Empty text is answered here because the conversion call treats a length of 0 as an error.
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
    return wide;
}

// The reverse of WideFromUtf8, with the same measure-then-fill steps. For CP_UTF8 the last two
// arguments, the default character and its flag, must be null or the call fails.
std::string Utf8FromWide(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// Many Windows codes fold into one errno: a sharing violation and a write-protected disk both give
// EACCES. The detail lost here survives in the message, since FailWindows puts WindowsErrorText
// beside this number.
int ErrnoFromWindowsError(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    // Any code not listed counts as a general input/output error, ERROR_WRITE_FAULT from WriteAll
    // among them.
    default: return EIO;
    }
}

std::string WindowsErrorText(unsigned long error)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the function allocates the message itself and stores its address in
    // `buffer`, hence the cast of a pointer to a pointer. IGNORE_INSERTS leaves placeholders such
    // as %1 as they are, since no arguments are passed for them.
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // The text must be copied out before LocalFree releases the buffer.
    std::string text = n > 0 ? Utf8FromWide(std::wstring_view(buffer, n)) : std::string();
    if (buffer)
        ::LocalFree(buffer);
    // System messages usually end in a full stop and a line break: "Access is denied.\r\n" becomes
    // "Access is denied", which can stand inside a longer sentence.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "Windows error " + std::to_string(error) : text;
}

namespace {

[[noreturn]] void FailWindows(DWORD error, bool writing = false)
{
    throw EFileError(ErrnoFromWindowsError(error), WindowsErrorText(error), writing);
}

// Call it straight after the failed function: any Windows call in between may replace the last
// error. The code is read before the throw, so the handles closed during unwinding cannot change
// what is reported.
[[noreturn]] void FailLast(bool writing = false)
{
    FailWindows(::GetLastError(), writing);
}

// Closes a handle when it goes out of scope.
class THandle {
public:
    // Takes ownership of the handle. INVALID_HANDLE_VALUE is accepted, so callers wrap the result
    // of an open first and test get() afterwards.
    explicit THandle(HANDLE h) : h_(h) {}
    ~THandle()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(h_);
    }
    // A copy would close the same handle a second time.
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE get() const { return h_; }
    // Closes now and reports the result.
    bool Close()
    {
        const BOOL ok = ::CloseHandle(h_);
        // The handle is given up even when closing failed, so that the destructor does not close
        // it again. Close itself must therefore be called at most once, and get() is of no use
        // after it.
        h_ = INVALID_HANDLE_VALUE;
        return ok != 0;
    }

private:
    HANDLE h_;
};

void WriteAll(HANDLE h, std::string_view content)
{
    while (!content.empty()) {
        // WriteFile takes a 32-bit count, so a write asks for at most 1 GiB: 2.5 GiB goes out as
        // 1, 1 and 0.5 GiB if each write takes all it is given.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(h, content.data(), chunk, &written, nullptr))
            FailLast(true);
        // A write that succeeds but takes no bytes would repeat this loop forever, so it counts as
        // a failure.
        if (written == 0)
            FailWindows(ERROR_WRITE_FAULT, true);
        content.remove_prefix(written);
    }
}

// The device names that Windows reserves in every folder (CON, NUL, COM1, ...), with or without an extension,
// and names in the device namespace ("\\.\", "\\?\pipe\"...): what is written where it stands.
bool IsDeviceName(const std::string& path)
{
    // Behind the four-character prefix, a drive letter, a colon and a slash mean an ordinary file:
    // "\\?\C:\a" has 8 characters and is none of the devices, while "\\.\C:" has 6 and is one.
    if (path.size() > 4 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
        (path[2] == '.' || path[2] == '?') && (path[3] == '\\' || path[3] == '/'))
        return path.size() < 8 || !(path[5] == ':' && (path[6] == '\\' || path[6] == '/'));  // not \\?\C:\...
    // A colon separates too, so "C:NUL" leaves "NUL" to be tested, as "out\NUL" does.
    const std::size_t slash = path.find_last_of("\\/:");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // With the colon at the very end nothing follows it, so the name is taken from before it: in
    // "out\NUL:" the colon is at 7 and the slash at 3, which gives the 3 characters from 4 on,
    // "NUL".
    if (slash != std::string::npos && path[slash] == ':' && slash + 1 == path.size()) {  // "NUL:"
        const std::size_t before = path.find_last_of("\\/", slash);
        name = path.substr(before == std::string::npos ? 0 : before + 1,
                           slash - (before == std::string::npos ? 0 : before + 1));
    }
    // The name ends at the first dot, not the last: "nul.tar.gz" is tested as "nul". Spaces before
    // the dot go next, so "NUL .txt" counts as well.
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    for (char& c : name)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (name == "CON" || name == "NUL" || name == "PRN" || name == "AUX" || name == "CONIN$" || name == "CONOUT$")
        return true;
    // One digit from 1 to 9 must follow: "COM1" is a device, "COM0" and "COM10" are not.
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) && name[3] >= '1' &&
           name[3] <= '9';
}

// A failure gives INVALID_FILE_ATTRIBUTES, which has every bit set; compare with it before testing
// a single attribute, or a missing file looks like a directory.
DWORD Attributes(const std::string& path)
{
    return ::GetFileAttributesW(WideFromUtf8(path).c_str());
}

// ReplaceFileAtomically builds names of the form ".cylgen-<process id>-<counter>.tmp" and
// RemoveStaleTemporaries takes them apart again, so the two must change together.
constexpr std::wstring_view TempPrefix = L".cylgen-";
constexpr std::wstring_view TempSuffix = L".tmp";

// The folder a file is in: "." for a bare name.
std::wstring FolderOf(const std::wstring& file)
{
    const std::size_t slash = file.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return file.size() >= 2 && file[1] == L':' ? file.substr(0, 2) : L".";
    // The slash of a drive's root is kept, as "C:" alone would mean the current folder of that
    // drive: "C:\a.nc" gives "C:\", "C:\out\a.nc" gives "C:\out".
    return file.substr(0, slash == 0 || (slash == 2 && file[1] == L':') ? slash + 1 : slash);
}

// Removes the temporaries that saves of processes no longer running left in the folder: files of our naming
// pattern only.
void RemoveStaleTemporaries(const std::wstring& folder)
{
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder + L"\\" + std::wstring(TempPrefix) + L"*" + std::wstring(TempSuffix);
    // Nothing found and a folder that cannot be searched end alike: the clean-up is a courtesy and
    // never makes a save fail.
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring_view name = found.cFileName;
        // What lies between prefix and suffix: ".cylgen-4120-7.tmp" leaves "4120-7". The view
        // points into `found`, so it holds only until the next FindNextFileW.
        const std::wstring_view middle =
            name.substr(TempPrefix.size(), name.size() - TempPrefix.size() - TempSuffix.size());
        const std::size_t dash = middle.find(L'-');
        // One to ten digits must stand before the dash. Ten is the length of the largest 32-bit
        // number, which keeps stoull below from overflowing. Here, as further down, `continue`
        // goes on to the FindNextFileW in the loop condition.
        if (dash == 0 || dash == std::wstring_view::npos || dash > 10 ||
            middle.substr(0, dash).find_first_not_of(L"0123456789") != std::wstring_view::npos ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const DWORD pid = static_cast<DWORD>(std::stoull(std::wstring(middle.substr(0, dash))));
        // Another thread of this process may be saving through that file right now.
        if (pid == ::GetCurrentProcessId())
            continue;
        // The id is in use, so the file stays. If Windows has given the id to an unrelated
        // process, the file merely waits for a later save.
        if (const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
            ::CloseHandle(process);
            continue;
        }
        // Only this error shows that the process is gone; access denied, for one, comes from a
        // process that exists.
        if (::GetLastError() == ERROR_INVALID_PARAMETER)  // no such process
            ::DeleteFileW((folder + L"\\" + std::wstring(name)).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// Overwrites an existing file in place, where the folder lets no file be made beside it (see
// WhenFolderIsReadOnly::WriteInPlace for what it risks).
void WriteInPlace(const std::wstring& target, std::string_view content)
{
    // OPEN_EXISTING does not truncate, so the old bytes stay until they are overwritten. Others
    // may go on reading meanwhile but cannot open the file for writing.
    THandle h(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE)
        FailLast();
    if (::GetFileType(h.get()) != FILE_TYPE_DISK)
        throw ENotRegularFile();
    // The space first, so that a full disk fails with the old content whole.
    FILE_ALLOCATION_INFO space{};
    space.AllocationSize.QuadPart = static_cast<LONGLONG>(content.size());
    // Only a full disk stops the save here. Where the space cannot be set for another reason, the
    // writes below still report their own failures.
    if (!::SetFileInformationByHandle(h.get(), FileAllocationInfo, &space, sizeof space) &&
        ::GetLastError() == ERROR_DISK_FULL)
        FailWindows(ERROR_DISK_FULL, true);
    WriteAll(h.get(), content);
    // The file is cut at the current position, which is where WriteAll stopped: 300 bytes written
    // over a file of 1000 would otherwise keep 700 old ones if the allocation step had failed.
    if (!::SetEndOfFile(h.get()) || !::FlushFileBuffers(h.get()))
        FailLast(true);
    if (!h.Close())
        FailLast(true);
}

}  // namespace

namespace fileio {

TFileToRead::TFileToRead(const std::string& path, Opening opening)
{
    // A device name opens a device wherever it stands (CON, a serial port), which may wait.
    if (opening == Opening::WithoutWaiting && IsDeviceName(path))
        throw ENotRegularFile();
    // Opening a directory this way would report access denied, so it is recognised first. If the
    // attributes cannot be read, the open below gives the reason.
    if (const DWORD a = Attributes(path); a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
        Fail(EISDIR);
    // Sharing everything lets other programs write, rename or delete the file while it is being
    // read.
    const HANDLE h =
        ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        FailLast();
    // Pipes and devices have no size to ask for, so size_ is set for disk files only.
    LARGE_INTEGER size{};
    if (::GetFileType(h) == FILE_TYPE_DISK && ::GetFileSizeEx(h, &size))
        size_ = static_cast<std::uint64_t>(size.QuadPart);
    // The destructor does not run for an object whose constructor throws, so nothing that can
    // throw may come between the successful open and this line.
    handle_ = reinterpret_cast<std::intptr_t>(h);
}

TFileToRead::~TFileToRead()
{
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::string TFileToRead::ReadUpTo(std::size_t limit)
{
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    std::string text;
    // The size is only a hint for the reservation: a file that has grown since is still read, up
    // to the limit.
    text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size_.value_or(0), limit)));
    char buffer[65536];
    while (text.size() < limit) {
        DWORD n = 0;
        // A read never asks for more than is left to the limit: for 100000 bytes, a full first
        // read of 65536 is followed by a request for 34464. The file position stays after the last
        // byte taken, so a further call continues there.
        if (!::ReadFile(h, buffer, static_cast<DWORD>(std::min(sizeof buffer, limit - text.size())), &n, nullptr)) {
            if (::GetLastError() == ERROR_BROKEN_PIPE)
                break;  // the writing end of a pipe closed: its end
            FailLast();
        }
        if (n == 0)
            break;
        text.append(buffer, n);
    }
    return text;
}

// Three outcomes: nullopt when the path cannot be opened, an empty string when it opens but is a
// directory, a device or a file without readable details, and otherwise a text that is equal for
// two paths to the same file. Access 0 asks for details only, and the backup flag is what lets a
// directory be opened.
std::optional<std::string> ExistingFileIdentity(const std::string& path)
{
    // The volume's serial number and the file's index, Windows' twin of the device and inode.
    const HANDLE h =
        ::CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
                       !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    ::CloseHandle(h);
    if (!known)
        return std::string();
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined:
    // high 1 and low 5 give 4294967301.
    return "file " + std::to_string(info.dwVolumeSerialNumber) + ":" +
           std::to_string((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

}  // namespace fileio

// Compares the whole path, so it is narrower than IsDeviceName: "nul", "NUL:" and "//./nul" match,
// "out\nul" and "nul.txt" do not.
bool NamesTheNullDevice(const std::string& path)
{
    std::string name = path;
    for (char& c : name)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c == '/' ? '\\' : c);
    return name == "NUL" || name == "NUL:" || name == "\\\\.\\NUL";
}

bool NamesAStream(const std::string& path)
{
    return !path.empty() && IsDeviceName(path);
}

// False means that the path is no device and nothing was touched, so the caller can go on to a
// file; true means that all was written. Failures throw.
bool WriteToStream(const std::string& path, std::string_view content)
{
    if (!NamesAStream(path))
        return false;
    THandle h(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE)
        FailLast();
    // A console is shown the text, not driven by it.
    DWORD mode = 0;
    // The call succeeds only for a console, and that is all it is used for. NUL or a serial port
    // gets the bytes unchanged.
    if (::GetConsoleMode(h.get(), &mode))
        WriteAll(h.get(), ShownOnTerminal(content));
    else
        WriteAll(h.get(), content);
    if (!h.Close())
        FailLast(true);
    return true;
}

// Writes a temporary beside the target and renames it over the target, so a failure on the way
// leaves the old content whole. The exceptions are devices, written directly, and the in-place
// fallback.
void ReplaceFileAtomically(const std::string& path, std::string_view content, WhenFolderIsReadOnly whenReadOnly)
{
    if (path.empty())
        Fail(ENOENT);
    if (WriteToStream(path, content))
        return;
    const std::wstring target = WideFromUtf8(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Only a missing file means a new one. A missing folder gives ERROR_PATH_NOT_FOUND and fails
    // here.
    if (!exists && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        FailLast();
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        Fail(EISDIR);
    // A read-only file is never replaced (Windows refuses to write it, but not every system under it does).
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        FailWindows(ERROR_ACCESS_DENIED);
    // The handle must be closed again at the end of this block: WriteInPlace shares reading only,
    // so its open would fail while this one still had write access.
    if (exists) {
        // The old file must be one that may be written now: read-only, or open elsewhere without sharing, it
        // fails here with nothing changed.
        THandle old(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (old.get() == INVALID_HANDLE_VALUE)
            FailLast();
    }
    const std::wstring folder = FolderOf(target);
    RemoveStaleTemporaries(folder);

    // Shared by all threads, so that two saves at once in one folder get different names.
    static std::atomic<unsigned> counter{0};
    std::wstring temp;
    HANDLE raw = INVALID_HANDLE_VALUE;
    // Only a name already taken is worth another try. That can happen when an earlier process with
    // the same id left files, which the clean-up skips as our own.
    for (int attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder + L"\\" + std::wstring(TempPrefix) + std::to_wstring(::GetCurrentProcessId()) + L"-" +
               std::to_wstring(counter++) + std::wstring(TempSuffix);
        // CREATE_NEW never opens an existing file, and share mode 0 keeps others out until the
        // content is complete.
        raw = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (raw == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (raw == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // All three must hold: there is a file to overwrite, the folder refused a new one, and the
        // caller accepts the risk. `target` was already opened for writing above.
        if (exists && error == ERROR_ACCESS_DENIED && whenReadOnly == WhenFolderIsReadOnly::WriteInPlace)
            return WriteInPlace(target, content);
        FailWindows(error);
    }
    // From here on a failure removes the temporary and leaves the old file as it was.
    try {
        // Declared inside the try block so that unwinding closes the handle before the handler
        // runs; DeleteFileW would fail on a file still open without sharing.
        THandle h(raw);
        WriteAll(h.get(), content);
        // The content goes to the disk before the rename, or a power cut could leave the target's
        // name on an incomplete file.
        if (!::FlushFileBuffers(h.get()))
            FailLast(true);
        // Closed before the move, which an open handle without sharing would block.
        if (!h.Close())
            FailLast(true);
        // The temporary is in the target's folder, so this is a rename within one volume and not a
        // copy. WRITE_THROUGH returns only once the move has reached the disk.
        if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            FailLast();
    } catch (...) {
        ::DeleteFileW(temp.c_str());
        // The exception already holds the error code, so deleting the temporary cannot disturb the
        // reason reported.
        throw;
    }
}

// A path built from plain chars would be read in the system's code page, so the text goes in as
// UTF-16.
std::filesystem::path PathFromUtf8(std::string_view text)
{
    return std::filesystem::path(WideFromUtf8(text));
}

// On Windows native() is the wide string itself, so no code page comes between.
std::string Utf8FromPath(const std::filesystem::path& path)
{
    return Utf8FromWide(path.native());
}

}  // namespace cylgen
