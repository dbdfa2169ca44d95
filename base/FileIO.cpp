#include "FileIO.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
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

} // namespace

std::string ReadFileText(const std::string& path, std::size_t maxBytes)
{
    const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (raw < 0)
        Fail(errno);
    Fd fd(raw);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        Fail(errno);
    if (S_ISDIR(st.st_mode))
        Fail(EISDIR);
    std::string text;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        text.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), maxBytes));
    char buffer[65536];
    while (text.size() < maxBytes) {
        const std::size_t want = std::min(sizeof buffer, maxBytes - text.size());
        const ssize_t n = ::read(fd.get(), buffer, want);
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

void ReplaceFileAtomically(const std::string& path, std::string_view content)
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

    // A short name of our own, so that a long target name cannot make the temporary name too long.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = folder / (".cylgen-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST)
            Fail(errno);
    }
    if (raw < 0)
        Fail(EEXIST);
    Fd fd(raw);
    try {
        if (exists) {
            // Owner first: changing it may clear the set-id bits that the mode then restores.
            if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
                // Not permitted for another owner; the file then belongs to whoever saves it.
            }
            if (::fchmod(fd.get(), old.st_mode & 07777) != 0)
                Fail(errno);
        }
        WriteAll(fd.get(), content);
        if (::fsync(fd.get()) != 0)
            Fail(errno, true);
        if (fd.Close() != 0)
            Fail(errno, true);
        if (::rename(temp.c_str(), target.c_str()) != 0)
            Fail(errno);
    } catch (...) {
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
