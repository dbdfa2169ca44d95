// A write to a descriptor, on Windows: through the C runtime's descriptors, in binary mode (see Process_win.cpp).
#include "cli/Streams.h"

#include <algorithm>
#include <cerrno>

#include <io.h>

namespace cylgen {

std::ptrdiff_t WriteSome(int fd, std::string_view text)
{
    const int n = ::_write(fd, text.data(), static_cast<unsigned>(std::min<std::size_t>(text.size(), 1u << 30)));
    if (n > 0)
        return n;
    return n < 0 && errno != 0 ? -errno : -EIO;
}

}  // namespace cylgen
