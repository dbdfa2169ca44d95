// Writing the output box to a G-code file.
#pragma once

#include "Errors.h"

#include <string>
#include <string_view>

namespace cylgen {

// The file could not be created: "Cannot create file "<path>". <the system's description>".
class EFCreateError : public Exception {
public:
    EFCreateError(const std::string& path, const std::string& reason)
        : Exception("Cannot create file \"" + path + "\". " + reason) {}
};

// Writing the file stopped short.
class EWriteError : public Exception {
public:
    EWriteError() : Exception("Stream write error") {}
};

// The bytes of a saved program: every line of `text` (lines end at CR LF, LF or CR; an empty last line does
// not count) followed by CR LF. Lines are kept whole, however long, and their bytes are not changed.
std::string ProgramFileBytes(std::string_view text);

// Replaces the file at `path` with `bytes`, all or nothing (ReplaceFileAtomically). On any failure the old
// file is left exactly as it was; the error is EFCreateError when the file cannot be created or put in place,
// EWriteError when the writing fails.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace cylgen
