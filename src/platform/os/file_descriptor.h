// The owner of one file descriptor, and the input and output that all kinds of descriptor share.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "platform/bytes.h"
#include "platform/clock.h"

namespace vyrdax::os {

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes over `fd`, which may be the -1 of a failed call. Open it close-on-exec.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    ~FileDescriptor() { Reset(); }

    explicit operator bool() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1);

    // True when the next call would not block, which includes an error or a hang-up. Signals do not
    // cut the wait short; kForever has no limit.
    bool WaitReadable(Milliseconds timeout) const;
    bool WaitWritable(Milliseconds timeout) const;

    // One transfer. The count is 0 when a non-blocking descriptor is not ready; there is none after
    // an error or at the end of the input. A broken pipe is an error, never a SIGPIPE.
    std::optional<size_t> ReadSome(MutableByteView buffer) const;
    std::optional<size_t> WriteSome(ByteView bytes) const;

    bool WriteAll(ByteView bytes) const;
    bool SetNonBlocking() const;

private:
    int fd_ = -1;
};

}  // namespace vyrdax::os
