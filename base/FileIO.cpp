#include "base/FileIO.h"

#include "base/TerminalText.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace cylgen {

namespace {

[[noreturn]] void Fail(int err, bool writing = false)
{
    throw EFileError(err, std::generic_category().message(err), writing);
}

}  // namespace

ENotRegularFile::ENotRegularFile() : EFileError(EINVAL, "Not a regular file") {}

EFileTooLarge::EFileTooLarge(std::size_t limit)
    : EFileError(EFBIG,
                 "File is larger than " + (limit % (std::size_t(1) << 20) == 0 ? std::to_string(limit >> 20) + " MiB"
                                                                               : std::to_string(limit) + " bytes"))
{
}

#ifdef _WIN32

// ---------------------------------------------------------------------------------------------------------
// Windows: the same operations through the wide (UTF-16) file functions.

std::wstring WideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
    return wide;
}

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
    default: return EIO;
    }
}

std::string WindowsErrorText(unsigned long error)
{
    wchar_t* buffer = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n > 0 ? Utf8FromWide(std::wstring_view(buffer, n)) : std::string();
    if (buffer)
        ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "Windows error " + std::to_string(error) : text;
}

namespace {

[[noreturn]] void FailWindows(DWORD error, bool writing = false)
{
    throw EFileError(ErrnoFromWindowsError(error), WindowsErrorText(error), writing);
}

[[noreturn]] void FailLast(bool writing = false)
{
    FailWindows(::GetLastError(), writing);
}

// Closes a handle when it goes out of scope.
class THandle {
public:
    explicit THandle(HANDLE h) : h_(h) {}
    ~THandle()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(h_);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE get() const { return h_; }
    // Closes now and reports the result.
    bool Close()
    {
        const BOOL ok = ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok != 0;
    }

private:
    HANDLE h_;
};

void WriteAll(HANDLE h, std::string_view content)
{
    while (!content.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(h, content.data(), chunk, &written, nullptr))
            FailLast(true);
        if (written == 0)
            FailWindows(ERROR_WRITE_FAULT, true);
        content.remove_prefix(written);
    }
}

// The device names that Windows reserves in every folder (CON, NUL, COM1, ...), with or without an extension,
// and names in the device namespace ("\\.\", "\\?\pipe\"...): what is written where it stands.
bool IsDeviceName(const std::string& path)
{
    if (path.size() > 4 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
        (path[2] == '.' || path[2] == '?') && (path[3] == '\\' || path[3] == '/'))
        return path.size() < 8 || !(path[5] == ':' && (path[6] == '\\' || path[6] == '/'));  // not \\?\C:\...
    const std::size_t slash = path.find_last_of("\\/:");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (slash != std::string::npos && path[slash] == ':' && slash + 1 == path.size()) {  // "NUL:"
        const std::size_t before = path.find_last_of("\\/", slash);
        name = path.substr(before == std::string::npos ? 0 : before + 1,
                           slash - (before == std::string::npos ? 0 : before + 1));
    }
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    for (char& c : name)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (name == "CON" || name == "NUL" || name == "PRN" || name == "AUX" || name == "CONIN$" || name == "CONOUT$")
        return true;
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) && name[3] >= '1' &&
           name[3] <= '9';
}

DWORD Attributes(const std::string& path)
{
    return ::GetFileAttributesW(WideFromUtf8(path).c_str());
}

HANDLE OpenForReading(const std::string& path)
{
    if (const DWORD a = Attributes(path); a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
        Fail(EISDIR);
    const HANDLE h =
        ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        FailLast();
    return h;
}

// Reads up to `limit` bytes, to the end of the file or the limit, whichever comes first.
std::string ReadUpTo(HANDLE h, std::size_t limit, std::size_t expected)
{
    std::string text;
    text.reserve(std::min(expected, limit));
    char buffer[65536];
    while (text.size() < limit) {
        DWORD n = 0;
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

constexpr std::wstring_view TempPrefix = L".cylgen-";
constexpr std::wstring_view TempSuffix = L".tmp";

// The folder a file is in: "." for a bare name.
std::wstring FolderOf(const std::wstring& file)
{
    const std::size_t slash = file.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return file.size() >= 2 && file[1] == L':' ? file.substr(0, 2) : L".";
    return file.substr(0, slash == 0 || (slash == 2 && file[1] == L':') ? slash + 1 : slash);
}

// Removes the temporaries that saves of processes no longer running left in the folder: files of our naming
// pattern only.
void RemoveStaleTemporaries(const std::wstring& folder)
{
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder + L"\\" + std::wstring(TempPrefix) + L"*" + std::wstring(TempSuffix);
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring_view name = found.cFileName;
        const std::wstring_view middle =
            name.substr(TempPrefix.size(), name.size() - TempPrefix.size() - TempSuffix.size());
        const std::size_t dash = middle.find(L'-');
        if (dash == 0 || dash == std::wstring_view::npos || dash > 10 ||
            middle.substr(0, dash).find_first_not_of(L"0123456789") != std::wstring_view::npos ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const DWORD pid = static_cast<DWORD>(std::stoull(std::wstring(middle.substr(0, dash))));
        if (pid == ::GetCurrentProcessId())
            continue;
        if (const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
            ::CloseHandle(process);
            continue;
        }
        if (::GetLastError() == ERROR_INVALID_PARAMETER)  // no such process
            ::DeleteFileW((folder + L"\\" + std::wstring(name)).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// Overwrites an existing file in place, where the folder lets no file be made beside it (see
// WhenFolderIsReadOnly::WriteInPlace for what it risks).
void WriteInPlace(const std::wstring& target, std::string_view content)
{
    THandle h(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE)
        FailLast();
    if (::GetFileType(h.get()) != FILE_TYPE_DISK)
        throw ENotRegularFile();
    // The space first, so that a full disk fails with the old content whole.
    FILE_ALLOCATION_INFO space{};
    space.AllocationSize.QuadPart = static_cast<LONGLONG>(content.size());
    if (!::SetFileInformationByHandle(h.get(), FileAllocationInfo, &space, sizeof space) &&
        ::GetLastError() == ERROR_DISK_FULL)
        FailWindows(ERROR_DISK_FULL, true);
    WriteAll(h.get(), content);
    if (!::SetEndOfFile(h.get()) || !::FlushFileBuffers(h.get()))
        FailLast(true);
    if (!h.Close())
        FailLast(true);
}

}  // namespace

std::string ReadFileText(const std::string& path, std::size_t maxBytes)
{
    THandle h(OpenForReading(path));
    LARGE_INTEGER size{};
    const bool disk = ::GetFileType(h.get()) == FILE_TYPE_DISK && ::GetFileSizeEx(h.get(), &size);
    return ReadUpTo(h.get(), maxBytes, disk ? static_cast<std::size_t>(size.QuadPart) : 0);
}

std::string ReadRegularFileText(const std::string& path, std::size_t maxBytes)
{
    if (IsDeviceName(path))
        throw ENotRegularFile();
    THandle h(OpenForReading(path));
    LARGE_INTEGER size{};
    if (::GetFileType(h.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(h.get(), &size))
        throw ENotRegularFile();
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes)
        throw EFileTooLarge(maxBytes);
    // One byte beyond the limit tells a file that grew since it was looked at.
    std::string text = ReadUpTo(h.get(), maxBytes + 1, static_cast<std::size_t>(size.QuadPart));
    if (text.size() > maxBytes)
        throw EFileTooLarge(maxBytes);
    return text;
}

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
    if (::GetConsoleMode(h.get(), &mode))
        WriteAll(h.get(), ShownOnTerminal(content));
    else
        WriteAll(h.get(), content);
    if (!h.Close())
        FailLast(true);
    return true;
}

void ReplaceFileAtomically(const std::string& path, std::string_view content, WhenFolderIsReadOnly whenReadOnly)
{
    if (path.empty())
        Fail(ENOENT);
    if (WriteToStream(path, content))
        return;
    const std::wstring target = WideFromUtf8(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        FailLast();
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        Fail(EISDIR);
    // A read-only file is never replaced (Windows refuses to write it, but not every system under it does).
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        FailWindows(ERROR_ACCESS_DENIED);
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

    static std::atomic<unsigned> counter{0};
    std::wstring temp;
    HANDLE raw = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder + L"\\" + std::wstring(TempPrefix) + std::to_wstring(::GetCurrentProcessId()) + L"-" +
               std::to_wstring(counter++) + std::wstring(TempSuffix);
        raw = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (raw == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (raw == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (exists && error == ERROR_ACCESS_DENIED && whenReadOnly == WhenFolderIsReadOnly::WriteInPlace)
            return WriteInPlace(target, content);
        FailWindows(error);
    }
    // From here on a failure removes the temporary and leaves the old file as it was.
    try {
        THandle h(raw);
        WriteAll(h.get(), content);
        if (!::FlushFileBuffers(h.get()))
            FailLast(true);
        if (!h.Close())
            FailLast(true);
        if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            FailLast();
    } catch (...) {
        ::DeleteFileW(temp.c_str());
        throw;
    }
}

std::filesystem::path PathFromUtf8(std::string_view text)
{
    return std::filesystem::path(WideFromUtf8(text));
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    return Utf8FromWide(path.native());
}

#else

namespace {

// Closes a descriptor when it goes out of scope, unless released.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Release() { fd_ = -1; }
    // Closes now and reports the result (a delayed write error can surface here).
    int Close()
    {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

void WriteAll(int fd, std::string_view content)
{
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                // A descriptor that another program left non-blocking: wait until it takes more.
                pollfd ready{fd, POLLOUT, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            Fail(errno, true);
        }
        if (n == 0)
            Fail(EIO, true);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// What a path names for writing: a file at the end of its links, or a stream.
struct TTarget {
    std::filesystem::path File;  // the links followed (the file may not exist yet)
    int Descriptor = -1;         // a descriptor of this process that the path names
    bool UnderProc = false;      // a name in a folder of /proc, such as another process's open file
};

bool OnProcFs(const std::filesystem::path& folder)
{
    struct statfs fs {};
    return ::statfs(folder.empty() ? "." : folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The descriptor that a name in a folder of /proc stands for when that folder is this process's own list of
// open descriptors (/proc/PID/fd or /proc/PID/task/TID/fd, however reached: /dev/fd, /proc/self/fd); else -1.
int OwnDescriptor(const std::filesystem::path& name)
{
    char* real = ::realpath(name.parent_path().c_str(), nullptr);
    if (real == nullptr)
        return -1;
    const std::string folder = real;
    ::free(real);
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
    const std::string number = name.filename().string();
    if (folder.rfind(own, 0) != 0 || folder.size() < 3 || folder.compare(folder.size() - 3, 3, "/fd") != 0 ||
        number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(number);
}

// Follows symbolic links to the file they finally name (which may not exist yet), stopping at /proc, whose
// names are open files and processes' own things, never files to create or replace.
TTarget ResolveTarget(std::filesystem::path p)
{
    for (int hops = 0; hops < 40; ++hops) {
        if (OnProcFs(p.parent_path()))
            return {p, OwnDescriptor(p), true};
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return {p};
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(p, ec);
        if (ec)
            Fail(ec.value());
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    Fail(ELOOP);
}

// Whether the target is a stream: a descriptor of ours, a name under /proc, or an existing file that is no
// regular file and no folder.
bool IsStream(const TTarget& target)
{
    if (target.UnderProc)
        return true;
    struct stat st {};
    return ::stat(target.File.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Writes the content to the target when it is a stream; false, touching nothing, when it is not.
bool WriteStream(const TTarget& target, std::string_view content)
{
    if (!IsStream(target))
        return false;
    int fd = target.Descriptor;
    int own = -1;
    if (fd >= 0) {
        // Our own descriptor, written as it stands: its position and its append flag are the shell's.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0)
            Fail(errno);
        if ((flags & O_ACCMODE) == O_RDONLY)
            Fail(EBADF);
    } else {
        // The open does not block, so that a pipe without a reader fails instead of freezing the caller; a file
        // that another process holds open is appended to, never written over.
        own = ::open(target.File.c_str(),
                     O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (target.UnderProc ? O_APPEND : 0));
        if (own < 0)
            Fail(errno);
        fd = own;
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    Fd opened(own);
    // A terminal is shown the text, not driven by it.
    if (::isatty(fd) == 1)
        WriteAll(fd, ShownOnTerminal(content));
    else
        WriteAll(fd, content);
    if (opened.get() >= 0 && opened.Close() != 0)
        Fail(errno, true);
    return true;
}

constexpr std::string_view TempPrefix = ".cylgen-";
constexpr std::string_view TempSuffix = ".tmp";

std::string TempName(unsigned number)
{
    return std::string(TempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(number) +
           std::string(TempSuffix);
}

// The process id in a name of our temporaries, ".cylgen-PID-N.tmp"; 0 for any other name.
pid_t TempOwner(std::string_view name)
{
    if (name.substr(0, TempPrefix.size()) != TempPrefix || name.size() < TempPrefix.size() + TempSuffix.size() ||
        name.substr(name.size() - TempSuffix.size()) != TempSuffix)
        return 0;
    const std::string_view middle = name.substr(TempPrefix.size(), name.size() - TempPrefix.size() - TempSuffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos)
        return 0;
    const auto digits = [](std::string_view d) {
        return !d.empty() && d.size() <= 10 && d.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1)))
        return 0;
    const long long pid = std::stoll(std::string(middle.substr(0, dash)));
    return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporaries that saves of processes no longer running left in the folder: our own files of our
// naming pattern only. A process that cannot be signalled for want of permission still runs.
void RemoveStaleTemporaries(const std::filesystem::path& folder)
{
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = TempOwner(entry->d_name);
        if (pid == 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Gives the new file the old one's owner (where allowed) and permission bits.
void TakeOwnerAndMode(int fd, const struct stat& old)
{
    // Owner first: changing it may clear the set-id bits that the mode then restores.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not permitted for another owner; the file then belongs to whoever saves it.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        Fail(errno);
}

// Reserves the disk space of the file's first `size` bytes before any of them is written, so that a disk or
// quota that cannot take them fails here, with the file as it was. A file system that reserves nothing
// beyond a file's end (FALLOC_FL_KEEP_SIZE) gets posix_fallocate, which lengthens the file (the old bytes
// kept): its old length is put back when that fails. One that cannot reserve at all is written without.
void ReserveSpace(int fd, off_t oldSize, std::size_t size)
{
    if (size == 0)
        return;
    const off_t length = static_cast<off_t>(size);
    int err = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) == 0 ? 0 : errno;
    if (err == EOPNOTSUPP || err == ENOSYS) {
        err = ::posix_fallocate(fd, 0, length);
        if (err != 0 && length > oldSize && ::ftruncate(fd, oldSize) != 0) {
            // The file keeps its old content with zeros after it; the failure below reports the save.
        }
    }
    if (err == 0 || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL)
        return;
    Fail(err, true);
}

// Overwrites an existing regular file in place. This is not atomic, and is used only where the folder
// lets nobody but its owner create files, so no temporary file can be made beside the target and renamed
// over it: a file the user may write, in a folder the user may not, can then still be saved. What it risks
// and what it does not is told at WhenFolderIsReadOnly::WriteInPlace.
void WriteInPlace(const std::filesystem::path& target, std::string_view content)
{
    const int raw = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (raw < 0)
        Fail(errno);
    Fd fd(raw);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        Fail(errno);
    if (!S_ISREG(st.st_mode))
        throw ENotRegularFile();
    ReserveSpace(fd.get(), st.st_size, content.size());
    WriteAll(fd.get(), content);
    if (::ftruncate(fd.get(), static_cast<off_t>(content.size())) != 0)
        Fail(errno, true);
    if (::fsync(fd.get()) != 0)
        Fail(errno, true);
    if (fd.Close() != 0)
        Fail(errno, true);
}

// Opens a file for reading and looks at it; a folder is refused.
int OpenForReading(const std::string& path, int flags, struct stat& st)
{
    const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (raw < 0)
        Fail(errno);
    Fd fd(raw);
    if (::fstat(fd.get(), &st) != 0)
        Fail(errno);
    if (S_ISDIR(st.st_mode))
        Fail(EISDIR);
    const int opened = fd.get();
    fd.Release();
    return opened;
}

// Reads up to `limit` bytes, to the end of the file or the limit, whichever comes first.
std::string ReadUpTo(int fd, std::size_t limit, std::size_t expected)
{
    std::string text;
    text.reserve(std::min(expected, limit));
    char buffer[65536];
    while (text.size() < limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

std::string ReadFileText(const std::string& path, std::size_t maxBytes)
{
    struct stat st {};
    Fd fd(OpenForReading(path, 0, st));
    return ReadUpTo(fd.get(), maxBytes, S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0);
}

std::string ReadRegularFileText(const std::string& path, std::size_t maxBytes)
{
    // Opening a pipe without a writer, or a terminal, would wait; without blocking it returns at once.
    struct stat st {};
    Fd fd(OpenForReading(path, O_NOCTTY | O_NONBLOCK, st));
    if (!S_ISREG(st.st_mode))
        throw ENotRegularFile();
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        throw EFileTooLarge(maxBytes);
    // One byte beyond the limit tells a file that grew since it was looked at.
    std::string text = ReadUpTo(fd.get(), maxBytes + 1, static_cast<std::size_t>(st.st_size));
    if (text.size() > maxBytes)
        throw EFileTooLarge(maxBytes);
    return text;
}

namespace {

// The file that a replacement writes before it is renamed over the target.
class TTemporary {
public:
    explicit TTemporary(std::filesystem::path folder) : Folder(std::move(folder)) {}
    ~TTemporary()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (Linked)
            ::unlink(Name.c_str());
    }
    TTemporary(const TTemporary&) = delete;
    TTemporary& operator=(const TTemporary&) = delete;

    // Makes it: an anonymous file where the system has them, so that a process killed while writing leaves
    // nothing, else a named one. False, with errno set, when the folder does not let a file be made in it.
    bool Make()
    {
        fd_ = ::open(Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
        Linked = WithFreeName(
            [&] { return (fd_ = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) >= 0; });
        return Linked;
    }

    // Writes the content, with the old file's owner and mode when there is one, and makes it durable.
    void Write(std::string_view content, const struct stat* old)
    {
        if (old)
            TakeOwnerAndMode(fd_, *old);
        WriteAll(fd_, content);
        if (::fsync(fd_) != 0)
            Fail(errno, true);
    }

    // Puts it in the target's place: an anonymous file gets a name only now, for the rename.
    void Commit(const std::filesystem::path& target)
    {
        if (!Linked) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            Linked = WithFreeName([&] {
                return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                       (errno != EEXIST && ::linkat(fd_, "", AT_FDCWD, Name.c_str(), AT_EMPTY_PATH) == 0);
            });
            if (!Linked)
                Fail(errno);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            Fail(errno, true);
        if (::rename(Name.c_str(), target.c_str()) != 0)
            Fail(errno);
        Linked = false;
        // Make the rename itself durable; a failure here leaves a complete file either way.
        const int dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    // Tries names of our own until `make` succeeds with one; a short name, so that a long target name cannot
    // make the temporary name too long. False, with errno set, on any failure but a name already taken.
    template <typename Make>
    bool WithFreeName(Make&& make)
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            Name = Folder / TempName(counter++);
            if (make())
                return true;
            if (errno != EEXIST)
                return false;
        }
        errno = EEXIST;
        return false;
    }

    const std::filesystem::path Folder;
    std::filesystem::path Name;
    bool Linked = false;  // Name is in the folder and is ours to remove
    int fd_ = -1;
};

// The file that a replacement takes the place of, looked at: what its owner and mode are, or nothing when
// there is none yet. Fails when a folder stands in its place or the file may not be written.
std::optional<struct stat> FileToReplace(const std::filesystem::path& target)
{
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
        if (errno != ENOENT)
            Fail(errno);
        return std::nullopt;
    }
    if (S_ISDIR(old.st_mode))
        Fail(EISDIR);
    if (::access(target.c_str(), W_OK) != 0)
        Fail(errno);
    return old;
}

// The folder a file is in: "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? "." : folder;
}

}  // namespace

bool NamesTheNullDevice(const std::string& path)
{
    struct stat st {
    }, null{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 &&
           S_ISCHR(null.st_mode) && st.st_rdev == null.st_rdev;
}

bool NamesAStream(const std::string& path)
{
    try {
        return !path.empty() && IsStream(ResolveTarget(path));
    } catch (const EFileError&) {
        return false;
    }
}

bool WriteToStream(const std::string& path, std::string_view content)
{
    return !path.empty() && WriteStream(ResolveTarget(path), content);
}

void ReplaceFileAtomically(const std::string& path, std::string_view content, WhenFolderIsReadOnly whenReadOnly)
{
    if (path.empty())
        Fail(ENOENT);
    const TTarget resolved = ResolveTarget(path);
    if (WriteStream(resolved, content))
        return;
    const std::filesystem::path& target = resolved.File;
    const std::optional<struct stat> old = FileToReplace(target);
    const std::filesystem::path folder = FolderOf(target);
    RemoveStaleTemporaries(folder);

    TTemporary temp(folder);
    if (!temp.Make()) {
        if (old && (errno == EACCES || errno == EPERM) && whenReadOnly == WhenFolderIsReadOnly::WriteInPlace)
            return WriteInPlace(target, content);
        Fail(errno);
    }
    temp.Write(content, old ? &*old : nullptr);
    temp.Commit(target);
}

std::filesystem::path PathFromUtf8(std::string_view text)
{
    return std::filesystem::path(text);
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    return path.native();
}

#endif

std::string FullPathForMessage(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(PathFromUtf8(path), ec);
    if (ec)
        return path;
    return Utf8FromPath(full.lexically_normal());
}

std::string CannotCreateFileMessage(const std::string& path, std::string_view reason)
{
    std::string message = "Cannot create file \"" + FullPathForMessage(path) + "\". ";
    message += reason;
    return message;
}

}  // namespace cylgen
