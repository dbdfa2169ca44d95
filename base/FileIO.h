// Whole-file reads and atomic whole-file writes: the settings file, saved programs, pictures, the CLI's output.
#pragma once

#include "Exception.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace cylgen {

// A file operation that failed; what() is the operating system's description, Errno its code. Writing tells
// whether the file could not be opened or put in place (false) or its content could not be written (true).
class EFileError : public Exception {
public:
    EFileError(int errnoValue, const std::string& message, bool writing = false)
        : Exception(message), Errno(errnoValue), Writing(writing) {}
    int Errno;
    bool Writing;
};

// A file is never read beyond this many bytes, so that a device or a runaway file cannot exhaust memory;
// what lies beyond is treated as absent.
inline constexpr std::size_t MaxReadBytes = std::size_t(256) << 20;

// The first `maxBytes` bytes of the file. Throws EFileError when it is missing, a folder, or unreadable.
std::string ReadFileText(const std::string& path, std::size_t maxBytes = MaxReadBytes);

// Replaces the file's content with `content` in one step: a temporary file in the same folder is written,
// flushed to disk and renamed over the file. A symbolic link is followed and the file it names is replaced;
// an existing file keeps its permission bits (and owner, where allowed), a new one gets 0666 less the umask.
// Fails without changing anything when the file exists but may not be written, when a folder stands where
// the file should be, or when the folder is missing or not writable: throws EFileError, and the old file is
// then exactly as it was (or still absent). Devices and pipes are written directly, not replaced.
void ReplaceFileAtomically(const std::string& path, std::string_view content);

// The path made absolute against the working directory and lexically normalised, for messages.
std::string FullPathForMessage(const std::string& path);

// The message of a file that could not be created or put in place:
// "Cannot create file "<full path>". <reason>" (the path as FullPathForMessage gives it).
std::string CannotCreateFileMessage(const std::string& path, std::string_view reason);

} // namespace cylgen
