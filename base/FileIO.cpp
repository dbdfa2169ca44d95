#include "FileIO.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cylgen {

namespace {

[[noreturn]] void Fail(int err, bool writing = false)
{
    throw EFileError(err, std::generic_category().message(err), writing);
}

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
            Fail(errno, true);
        }
        if (n == 0)
            Fail(EIO, true);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Follows symbolic links to the path of the file they finally name (which may not exist yet).
std::filesystem::path ResolveLinks(std::filesystem::path p)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(p, ec);
        if (ec)
            Fail(ec.value());
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    Fail(ELOOP);
}

constexpr std::string_view TempPrefix = ".cylgen-";
constexpr std::string_view TempSuffix = ".tmp";

std::string TempName(unsigned number)
{
    return std::string(TempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(number) + std::string(TempSuffix);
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

// Overwrites an existing regular file in place. This is not atomic, and is used only where the folder
// lets nobody but its owner create files, so no temporary file can be made beside the target and renamed
// over it: a file the user may write, in a folder the user may not, can then still be saved. The new content
// is written over the old from its start and the file cut to its length afterwards, so that a disk that is
// full fails no sooner than the old content's own blocks run out.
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
    WriteAll(fd.get(), content);
    if (::ftruncate(fd.get(), static_cast<off_t>(content.size())) != 0)
        Fail(errno, true);
    if (::fsync(fd.get()) != 0)
        Fail(errno, true);
    if (fd.Close() != 0)
        Fail(errno, true);
}

} // namespace

ENotRegularFile::ENotRegularFile() : EFileError(EINVAL, "Not a regular file") {}

EFileTooLarge::EFileTooLarge(std::size_t limit)
    : EFileError(EFBIG, "File is larger than " + (limit % (std::size_t(1) << 20) == 0
                                                      ? std::to_string(limit >> 20) + " MiB"
                                                      : std::to_string(limit) + " bytes"))
{
}

namespace {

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

} // namespace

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

void ReplaceFileAtomically(const std::string& path, std::string_view content, WhenFolderIsReadOnly whenReadOnly)
{
    if (path.empty())
        Fail(ENOENT);
    const std::filesystem::path target = ResolveLinks(path);

    struct stat old {};
    bool exists = false;
    if (::stat(target.c_str(), &old) == 0) {
        exists = true;
        if (S_ISDIR(old.st_mode))
            Fail(EISDIR);
        if (::access(target.c_str(), W_OK) != 0)
            Fail(errno);
        if (!S_ISREG(old.st_mode)) {
            // A device or a pipe cannot be replaced by renaming; its content is simply written. The open does
            // not block, so a pipe without a reader fails instead of freezing the caller.
            const int raw = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (raw < 0)
                Fail(errno);
            Fd fd(raw);
            const int flags = ::fcntl(fd.get(), F_GETFL);
            if (flags >= 0)
                ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
            WriteAll(fd.get(), content);
            if (fd.Close() != 0)
                Fail(errno, true);
            return;
        }
    } else if (errno != ENOENT) {
        Fail(errno);
    }

    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    RemoveStaleTemporaries(folder);

    // The content goes to an anonymous file first, so that a process killed while writing leaves nothing.
    int raw = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    bool anonymous = raw >= 0;
    if (!anonymous && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        if (exists && (errno == EACCES || errno == EPERM) && whenReadOnly == WhenFolderIsReadOnly::WriteInPlace)
            return WriteInPlace(target, content);
        Fail(errno);
    }
    // A short name of our own, so that a long target name cannot make the temporary name too long.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp;
    const auto named = [&](const std::function<bool()>& make) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            temp = folder / TempName(counter++);
            if (make())
                return true;
            if (errno != EEXIST)
                return false;
        }
        errno = EEXIST;
        return false;
    };
    if (!anonymous) {
        if (!named([&] { return (raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) >= 0; })) {
            if (exists && (errno == EACCES || errno == EPERM) && whenReadOnly == WhenFolderIsReadOnly::WriteInPlace)
                return WriteInPlace(target, content);
            Fail(errno);
        }
    }
    Fd fd(raw);
    bool linked = !anonymous;
    try {
        if (exists)
            TakeOwnerAndMode(fd.get(), old);
        WriteAll(fd.get(), content);
        if (::fsync(fd.get()) != 0)
            Fail(errno, true);
        if (anonymous) {
            // A name only now, for the rename.
            const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
            linked = named([&] {
                return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                       (errno != EEXIST && ::linkat(fd.get(), "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0);
            });
            if (!linked)
                Fail(errno);
        }
        if (fd.Close() != 0)
            Fail(errno, true);
        if (::rename(temp.c_str(), target.c_str()) != 0)
            Fail(errno);
    } catch (...) {
        if (linked)
            ::unlink(temp.c_str());
        throw;
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::string FullPathForMessage(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    return full.lexically_normal().string();
}

std::string CannotCreateFileMessage(const std::string& path, std::string_view reason)
{
    std::string message = "Cannot create file \"" + FullPathForMessage(path) + "\". ";
    message += reason;
    return message;
}

} // namespace cylgen
