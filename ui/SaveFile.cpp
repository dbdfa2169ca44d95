#include "SaveFile.h"

#include "FileIO.h"

namespace cylgen {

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
    try {
        ReplaceFileAtomically(path, bytes);
    } catch (const EFileError& e) {
        if (e.Writing)
            throw EWriteError();
        throw EFCreateError(path, e.what());
    }
}

} // namespace cylgen
