// The file operations every system shares; what the system is asked for stands in FileIO_posix.cpp and
// FileIO_win.cpp, behind FileIOSystem.h.
#include "base/FileIO.h"

#include "base/FileIOSystem.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace cylgen {

namespace fileio {

void Fail(int err, bool writing)
{
    throw EFileError(err, std::generic_category().message(err), writing);
}

}  // namespace fileio

namespace {

// The rest of an open file, up to the limit; beyond it as `beyond` says.
std::string ReadWithin(fileio::TFileToRead& file, std::size_t maxBytes, BeyondTheLimit beyond)
{
    const std::optional<std::uint64_t> size = file.RegularSize();
    if (beyond == BeyondTheLimit::Ignore)
        return file.ReadUpTo(maxBytes);
    if (size && *size > maxBytes)
        throw EFileTooLarge(maxBytes);
    // One byte beyond the limit tells a file that grew since it was looked at, or a stream that goes on.
    std::string text = file.ReadUpTo(maxBytes + 1);
    if (text.size() > maxBytes)
        throw EFileTooLarge(maxBytes);
    return text;
}

}  // namespace

ENotRegularFile::ENotRegularFile() : EFileError(EINVAL, "Not a regular file") {}

EFileTooLarge::EFileTooLarge(std::size_t limit)
    : EFileError(EFBIG,
                 "File is larger than " + (limit % (std::size_t(1) << 20) == 0 ? std::to_string(limit >> 20) + " MiB"
                                                                               : std::to_string(limit) + " bytes"))
{
}

std::string ReadFileText(const std::string& path, std::size_t maxBytes, BeyondTheLimit beyond)
{
    fileio::TFileToRead file(path, fileio::TFileToRead::Opening::Any);
    return ReadWithin(file, maxBytes, beyond);
}

std::string ReadRegularFileText(const std::string& path, std::size_t maxBytes)
{
    fileio::TFileToRead file(path, fileio::TFileToRead::Opening::WithoutWaiting);
    if (!file.RegularSize())
        throw ENotRegularFile();
    return ReadWithin(file, maxBytes, BeyondTheLimit::Refuse);
}

std::string FileIdentity(const std::string& name)
{
    namespace fs = std::filesystem;
    if (NamesAStream(name))
        return {};
    if (std::optional<std::string> identity = fileio::ExistingFileIdentity(name))
        return *identity;
    std::error_code ec;
    fs::path p = fs::absolute(PathFromUtf8(name), ec);
    // A dangling symbolic link: the file would be created where it points.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    const fs::path resolved = fs::weakly_canonical(p, ec);
    return "path " + Utf8FromPath(ec ? p.lexically_normal() : resolved);
}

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
