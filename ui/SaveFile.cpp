#include "SaveFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cylgen {

namespace {

std::string SystemMessage(int error)
{
    return std::strerror(error);
}

// Writes all bytes to a descriptor; false on a failed or stalled write (errno tells why).
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Devices and pipes cannot be replaced by renaming (that would swap the node itself for a plain file), so
// they are written in place.
void WriteInPlace(const std::string& shownPath, const std::string& path, std::string_view bytes)
{
    // Non-blocking open, so that a pipe without a reader fails instead of freezing the window.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EFCreateError(shownPath, SystemMessage(errno));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const bool written = WriteAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
        throw EWriteError();
}

} // namespace

std::string ProgramFileBytes(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16 + 2);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r')
            continue;
        bytes.append(text.substr(start, i - start));
        bytes += "\r\n";
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size()) {
        bytes.append(text.substr(start));
        bytes += "\r\n";
    }
    return bytes;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        throw EFCreateError(path, SystemMessage(ENOENT));

    // A symbolic link stays a link: the file it points to is the one replaced.
    std::string target = path;
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        throw EFCreateError(path, SystemMessage(EISDIR));
    if (exists && !S_ISREG(old.st_mode)) {
        WriteInPlace(path, target, bytes);
        return;
    }
    // Renaming over a file ignores the file's own write permission; a file the user may not write stays as it is.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        throw EFCreateError(path, SystemMessage(errno));

    const std::string folder = FolderOf(target);
    const auto slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = (folder == "/" ? std::string("/") : folder + "/") + "." + name + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw EFCreateError(path, SystemMessage(errno));

    const auto fail = [&](auto error) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw error;
    };

    // mkstemp makes the file private; give it the old file's permissions, or those of a newly created file.
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(fd, mode) != 0)
        fail(EFCreateError(path, SystemMessage(errno)));
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Only root may give the file away; anyone else gets a file of their own with the old permissions.
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }

    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
        fail(EWriteError());
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        throw EWriteError();
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw EFCreateError(path, SystemMessage(error));
    }
    // Make the rename itself durable; a failure here changes nothing about the file's content.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace cylgen
