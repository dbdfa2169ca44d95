/*
 * Gives program text uniform CR LF line ends, and separately replaces a file with given bytes,
 * turning the one EFileError into two exception types.
 */
#include "ui/SaveFile.h"

#include "base/FileIO.h"
#include "base/LineBreaks.h"

namespace cylgen {

std::string ProgramFileBytes(std::string_view text)
{
    std::string bytes;
    // Each LF line grows by one byte, so 1600 bytes get room for 100 lines; shorter lines merely
    // reallocate.
    bytes.reserve(text.size() + text.size() / 16 + 2);
    ForEachLine(text, [&](std::string_view line) {
        bytes.append(line);
        bytes += "\r\n";
    });
    return bytes;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    try {
        ReplaceFileAtomically(path, bytes);
    } catch (const EFileError& e) {
        // Only the creation error keeps the path and the reason; a write error drops e.what().
        if (e.Writing)
            throw EWriteError();
        throw EFCreateError(path, e.what());
    }
}

}  // namespace cylgen
