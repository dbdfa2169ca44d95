// What each system's half of the file operations gives the part they share (FileIO.cpp): the POSIX half in
// FileIO_posix.cpp, the Windows half in FileIO_win.cpp, one of them chosen by the build. Not for use beyond
// base/: FileIO.h is the interface.
#pragma once

#include "base/FileIO.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace cylgen::fileio {

// Throws EFileError with the system's description of an errno value.
[[noreturn]] void Fail(int err, bool writing = false);

// A file opened for reading, closed when it goes. A folder is refused (EISDIR), a missing or unreadable file
// throws EFileError.
class TFileToRead {
public:
    enum class Opening {
        Any,
        // Nothing that would wait is opened or waited for: a pipe without a writer or a terminal is opened
        // without blocking on POSIX, and Windows' device names (CON, NUL, COM1...) are refused as no regular
        // file.
        WithoutWaiting,
    };
    TFileToRead(const std::string& path, Opening opening);
    ~TFileToRead();
    TFileToRead(const TFileToRead&) = delete;
    TFileToRead& operator=(const TFileToRead&) = delete;

    // The size of a regular file (a disk file on Windows); nothing for a pipe, a terminal, a device.
    std::optional<std::uint64_t> RegularSize() const { return size_; }

    // Reads on up to `limit` bytes, to the end of the file or the limit, whichever comes first.
    std::string ReadUpTo(std::size_t limit);

private:
    std::intptr_t handle_;  // a descriptor, or a Windows HANDLE
    std::optional<std::uint64_t> size_;
};

// The identity of an existing file by what the system knows of it (device and inode, or the volume and file
// index): empty for one that is no regular file; nothing when there is no file of that name.
std::optional<std::string> ExistingFileIdentity(const std::string& path);

}  // namespace cylgen::fileio
