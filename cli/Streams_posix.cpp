// A write to a descriptor, on POSIX systems (Linux).
#include "cli/Streams.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace cylgen {

// Repeats the write until some bytes go out or an error other than EINTR or EAGAIN ends it.
std::ptrdiff_t WriteSome(int fd, std::string_view text)
{
    for (;;) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n > 0)
            return n;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        // A write of 0 bytes counts as EIO, so a caller's loop cannot spin.
        return n < 0 && errno != 0 ? -errno : -EIO;
    }
}

}  // namespace cylgen
