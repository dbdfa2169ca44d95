// cylgen-cli's standard output and standard error: written straight to their descriptors, the reason of a
// failed write kept, and a terminal shown control characters in caret notation instead of obeying them.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

namespace cylgen {

// A stream buffer over a descriptor. The text is kept until a flush (or each line end, line by line) and then
// written whole. A write that fails makes the stream bad; its errno is kept, and what comes after is dropped.
class TDescriptorBuffer : public std::streambuf {
public:
    enum class Flush { WhenAsked, EachLine };
    // `showControls`: the text is written as ShownOnTerminal shows it.
    TDescriptorBuffer(int fd, Flush flush, bool showControls);
    ~TDescriptorBuffer() override;
    TDescriptorBuffer(const TDescriptorBuffer&) = delete;
    TDescriptorBuffer& operator=(const TDescriptorBuffer&) = delete;

    // The errno of the write that failed; 0 while none has.
    int Errno() const { return errno_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    // Writes what is kept: all of it, or up to its last line end. False once a write has failed.
    bool WriteKept(bool all, bool last = false);

    int fd_;
    bool lines_;
    bool show_;
    std::string kept_;
    int errno_ = 0;
};

// Writes the start of `text`, at least one byte, to the descriptor: returns how many bytes, or the errno of
// the failure negated. A write interrupted by a signal is tried again, and a descriptor that another program
// left non-blocking is waited for. On Windows the descriptor is in binary mode: the bytes go out as they are.
// Each system's way stands in Streams_posix.cpp or Streams_win.cpp.
std::ptrdiff_t WriteSome(int fd, std::string_view text);

}  // namespace cylgen
