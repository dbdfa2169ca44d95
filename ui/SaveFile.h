// Writing the output box to a G-code file.
#pragma once

#include "base/FileIO.h"
#include "generator/Errors.h"

#include <string>
#include <string_view>

namespace cylgen {

// The file could not be created: "Cannot create file "<full path>". <the system's description>".
class EFCreateError : public Exception {
public:
    EFCreateError(const std::string& path, const std::string& reason) : Exception(CannotCreateFileMessage(path, reason))
    {
    }
};

// Writing the file stopped short.
class EWriteError : public Exception {
public:
    EWriteError() : Exception("Stream write error") {}
};

// The bytes of a saved program: every line of `text` (ForEachLine: CR LF, LF, CR, U+2028 and U+2029 end a
// line; an empty last line does not count) followed by CR LF. Lines are kept whole, however long, and their bytes are
// not changed.
std::string ProgramFileBytes(std::string_view text);

// Replaces the file at `path` with `bytes`, all or nothing (ReplaceFileAtomically). On any failure the old
// file is left exactly as it was; the error is EFCreateError when the file cannot be created or put in place,
// EWriteError when the writing fails.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace cylgen
