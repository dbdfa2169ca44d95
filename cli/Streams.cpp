#include "cli/Streams.h"

#include "cli/Cli.h"

#include <cerrno>

namespace cylgen {

namespace {

// A text kept beyond this is written without waiting for a flush.
constexpr std::size_t KeptLimit = 65536;

}  // namespace

TDescriptorBuffer::TDescriptorBuffer(int fd, Flush flush, bool showControls)
    : fd_(fd), lines_(flush == Flush::EachLine), show_(showControls)
{
}

TDescriptorBuffer::~TDescriptorBuffer()
{
    WriteKept(true, true);
}

TDescriptorBuffer::int_type TDescriptorBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize TDescriptorBuffer::xsputn(const char* s, std::streamsize n)
{
    if (errno_ != 0)
        return 0;
    kept_.append(s, static_cast<std::size_t>(n));
    const bool lineEnd =
        lines_ && std::string_view(s, static_cast<std::size_t>(n)).find('\n') != std::string_view::npos;
    if ((lineEnd || kept_.size() >= KeptLimit) && !WriteKept(kept_.size() >= KeptLimit))
        return 0;
    return n;
}

int TDescriptorBuffer::sync()
{
    return WriteKept(true) ? 0 : -1;
}

bool TDescriptorBuffer::WriteKept(bool all, bool last)
{
    if (errno_ != 0)
        return false;
    std::size_t size = all ? kept_.size() : kept_.rfind('\n') + 1;  // npos + 1 is 0: no line end, nothing
    // A C1 control is two bytes, C2 and the control: a C2 at the end waits for the byte that follows it.
    if (show_ && !last && size > 0 && static_cast<unsigned char>(kept_[size - 1]) == 0xC2)
        --size;
    if (size == 0)
        return true;
    const std::string shown = show_ ? ShownOnTerminal(std::string_view(kept_).substr(0, size)) : std::string();
    const std::string_view text = show_ ? std::string_view(shown) : std::string_view(kept_).substr(0, size);
    for (std::size_t done = 0; done < text.size();) {
        const std::ptrdiff_t n = WriteSome(fd_, text.substr(done));
        if (n < 0) {
            errno_ = static_cast<int>(-n);
            kept_.clear();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    kept_.erase(0, size);
    return true;
}

}  // namespace cylgen
