// Whole-file reads and atomic whole-file writes: the settings file, saved programs, pictures, the CLI's output.
#pragma once

#include "base/Exception.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace cylgen {

// A file operation that failed; what() is the operating system's description, Errno its code (on Windows the
// errno value nearest to Windows' error, ErrnoFromWindowsError). Writing tells whether the file could not be
// opened or put in place (false) or its content could not be written (true).
class EFileError : public Exception {
public:
    EFileError(int errnoValue, const std::string& message, bool writing = false)
        : Exception(message), Errno(errnoValue), Writing(writing)
    {
    }
    int Errno;
    bool Writing;
};

// A path that names something other than a regular file (a pipe, a terminal, a device, a socket) where only a
// regular file will do. what() is "Not a regular file".
class ENotRegularFile : public EFileError {
public:
    ENotRegularFile();
};

// A file larger than what may be read of it: "File is larger than <limit>".
class EFileTooLarge : public EFileError {
public:
    explicit EFileTooLarge(std::size_t limit);
};

// A file is never read beyond this many bytes, so that a device or a runaway file cannot exhaust memory;
// what lies beyond is treated as absent.
inline constexpr std::size_t MaxReadBytes = std::size_t(256) << 20;

// What a read does with a file longer than its limit.
enum class BeyondTheLimit {
    Ignore,  // the first bytes up to the limit are read; what lies beyond is treated as absent
    // EFileTooLarge: a regular file by its size, before anything is read; anything else (a pipe, a device)
    // once more than the limit has come, for a text that is of use only whole.
    Refuse,
};

// The file's text up to `maxBytes` bytes; what lies beyond is ignored or refused as `beyond` says. Throws
// EFileError when it is missing, a folder, or unreadable.
std::string ReadFileText(const std::string& path, std::size_t maxBytes = MaxReadBytes,
                         BeyondTheLimit beyond = BeyondTheLimit::Ignore);

// The whole of a regular file of at most `maxBytes` bytes, for a file every byte of which matters (the
// settings). Nothing waits: the file is opened without blocking and looked at before it is read, so a pipe,
// a terminal or a device throws ENotRegularFile, a larger file EFileTooLarge, a folder EISDIR, a missing or
// unreadable file EFileError.
std::string ReadRegularFileText(const std::string& path, std::size_t maxBytes = MaxReadBytes);

// Whether the path names the null device (/dev/null, also through a link): what every tool reads as an empty
// file. False for anything else, a path that cannot be looked at included.
bool NamesTheNullDevice(const std::string& path);

// What a replacement does when the folder does not let it create the file that replaces the old one.
enum class WhenFolderIsReadOnly {
    Fail,  // EFileError, nothing changed
    // An existing file that may be written is overwritten in place instead. The space of the new content is
    // reserved first, so that a full disk or quota fails with nothing changed (a file system that can reserve
    // nothing is written without); then the new content is written from the start and the file cut to its
    // length. One risk remains: a process killed (or a device failing) in the middle of that write leaves
    // the new content's beginning followed by the rest of the old content, and a power cut leaves whatever
    // part of the write had reached the disk.
    WriteInPlace,
};

// Whether the path names a stream, which is written where it stands and never replaced: a descriptor of this
// process (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, also reached through further links), any
// other name under /proc (an open file of another process), or an existing file that is no regular file and
// no folder (a pipe, a terminal, a device, a socket). False for a path that cannot be looked at.
bool NamesAStream(const std::string& path);

// Writes `content` to the stream that `path` names (NamesAStream) and returns true; returns false, touching
// nothing, when it names none. A descriptor of this process is written as it stands, at its own position
// and with its own flags: a file the shell opened for appending (">>") is appended to, one it opened for
// writing (">") is continued after what was written to it before, and it stays open. Another process's open
// file is appended to. A pipe, terminal or device is opened and written; a pipe without a reader fails
// (EPIPE, or ENXIO when it is opened) instead of waiting. A terminal is shown the content as
// ShownOnTerminal gives it, never driven by its control characters. Throws EFileError, with Writing set when
// the write failed.
bool WriteToStream(const std::string& path, std::string_view content);

// Replaces the file's content with `content` in one step: a temporary file in the same folder is written,
// flushed to disk and renamed over the file. A symbolic link is followed and the file it names is replaced;
// an existing file keeps its permission bits (and owner, where allowed), a new one gets 0666 less the umask.
// Fails without changing anything when the file exists but may not be written, when a folder stands where
// the file should be, or when the folder is missing or not writable: throws EFileError, and the old file is
// then exactly as it was (or still absent). A stream (NamesAStream: standard output by any of its names, a
// pipe, a device) is written as WriteToStream writes it, never replaced.
// The new content is written to an anonymous file where the system has them, which gets a name
// (".cylgen-PID-N.tmp") only for the moment before the rename, so that a process killed while writing leaves
// nothing behind; such temporaries that processes no longer running left beside the file are removed.
void ReplaceFileAtomically(const std::string& path, std::string_view content,
                           WhenFolderIsReadOnly whenReadOnly = WhenFolderIsReadOnly::Fail);

// Paths are UTF-8 text everywhere in cylgen. These give the file system library's path of such a text and the
// text of such a path, whatever characters the system's own paths are made of (UTF-16 on Windows).
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);

#ifdef _WIN32
// UTF-8 text as the UTF-16 that Windows' wide functions take, and back (invalid sequences become U+FFFD).
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// The errno value nearest to a Windows error code (ERROR_FILE_NOT_FOUND: ENOENT, ERROR_ACCESS_DENIED: EACCES,
// ...), EIO for one without a near value.
int ErrnoFromWindowsError(unsigned long error);
// Windows' own description of the error code, as UTF-8, without its final period and line end.
std::string WindowsErrorText(unsigned long error);
#endif

// What makes two names one file: the device and inode of a file that is there (on Windows the volume's serial
// number and the file's index), else the path it would be created at, symbolic links and "." and ".."
// resolved. Empty for a file that is there but is not a regular file, and for a stream (NamesAStream: a
// device such as /dev/null, a pipe, a terminal): writing one twice destroys nothing.
std::string FileIdentity(const std::string& name);

// The path made absolute against the working directory and lexically normalised, for messages.
std::string FullPathForMessage(const std::string& path);

// The message of a file that could not be created or put in place:
// "Cannot create file "<full path>". <reason>" (the path as FullPathForMessage gives it).
std::string CannotCreateFileMessage(const std::string& path, std::string_view reason);

}  // namespace cylgen
