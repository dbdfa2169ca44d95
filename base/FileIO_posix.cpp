// The file operations on POSIX systems (Linux): descriptors, /proc, anonymous temporaries.
#include "base/FileIO.h"

#include "base/FileIOSystem.h"
#include "base/TerminalText.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace cylgen {

using fileio::Fail;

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

}  // namespace

namespace fileio {

TFileToRead::TFileToRead(const std::string& path, Opening opening)
{
    // Opening a pipe without a writer, or a terminal, would wait; without blocking it returns at once.
    const int raw =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (opening == Opening::WithoutWaiting ? O_NOCTTY | O_NONBLOCK : 0));
    if (raw < 0)
        Fail(errno);
    Fd fd(raw);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        Fail(errno);
    if (S_ISDIR(st.st_mode))
        Fail(EISDIR);
    if (S_ISREG(st.st_mode))
        size_ = static_cast<std::uint64_t>(st.st_size);
    handle_ = fd.get();
    fd.Release();
}

TFileToRead::~TFileToRead()
{
    ::close(static_cast<int>(handle_));
}

std::string TFileToRead::ReadUpTo(std::size_t limit)
{
    const int fd = static_cast<int>(handle_);
    std::string text;
    text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size_.value_or(0), limit)));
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

std::optional<std::string> ExistingFileIdentity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode))
        return std::string();
    return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace fileio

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

}  // namespace cylgen
