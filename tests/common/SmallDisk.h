// A disk of a few pages: a tmpfs of its own mounted on a fresh folder while the test lives, which a test can
// fill to the last byte. Mounting needs the privilege over mounts (root outside a restricted container);
// where it is missing, Mounted() is false and Why() says why, and the test skips.
#pragma once

#include "tests/common/TempDir.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class TSmallDisk {
public:
    // `bytes` of room; the top folder gets `mode` and belongs to root.
    explicit TSmallDisk(std::size_t bytes, unsigned mode = 0755)
    {
        char octal[16];
        std::snprintf(octal, sizeof octal, "%o", mode);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=" + octal;
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!mounted_)
            why_ = std::strerror(errno);
    }
    ~TSmallDisk()
    {
        if (mounted_)
            ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    std::string operator/(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& path() const { return dir_.path(); }

    // Takes every byte that is left with the file `name`; returns whether the disk is then full.
    bool Fill(const std::string& name = "filler")
    {
        const int fd = ::open((dir_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'f');
        ssize_t n = 0;
        while ((n = ::write(fd, block.data(), block.size())) > 0) {
        }
        const bool full = n < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};
