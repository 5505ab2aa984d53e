#include "platform/os/file_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/os/signal_mask.h"

namespace vyrdax::os {
namespace {

bool WaitFor(int fd, short events, Milliseconds timeout) {
    if (fd < 0) return true;
    const TimePoint end = std::chrono::steady_clock::now() + std::min(timeout, kForever);
    for (;;) {
        const int64_t left = std::chrono::ceil<Milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd entry{.fd = fd, .events = events};
        const int ready = poll(&entry, 1, timeout >= kForever ? -1 : std::clamp<int64_t>(left, 0, INT_MAX));
        if (ready > 0) return true;
        if (ready == 0 ? left <= INT_MAX : errno != EINTR) return false;
    }
}

// The host's handling of SIGPIPE is not ours to change, so the signal is held back and then taken away.
ssize_t WriteWithoutSignal(int fd, ByteView bytes) {
    const sigset_t pipe_signal = SignalSet({SIGPIPE});
    const BlockedSignals blocked(pipe_signal);
    sigset_t pending;
    sigpending(&pending);

    const ssize_t count = TEMP_FAILURE_RETRY(write(fd, bytes.data(), bytes.size()));
    // A write that the reader's end cuts short raises the signal too.
    if (count != static_cast<ssize_t>(bytes.size()) && !sigismember(&pending, SIGPIPE)) {
        const int error = errno;
        const timespec at_once{};
        TEMP_FAILURE_RETRY(sigtimedwait(&pipe_signal, nullptr, &at_once));
        errno = error;
    }
    return count;
}

}  // namespace

void FileDescriptor::Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

bool FileDescriptor::WaitReadable(Milliseconds timeout) const {
    return WaitFor(fd_, POLLIN, timeout);
}

bool FileDescriptor::WaitWritable(Milliseconds timeout) const {
    return WaitFor(fd_, POLLOUT, timeout);
}

std::optional<size_t> FileDescriptor::ReadSome(MutableByteView buffer) const {
    if (buffer.empty()) return 0;
    const ssize_t count = TEMP_FAILURE_RETRY(read(fd_, buffer.data(), buffer.size()));
    if (count > 0) return count;
    if (count < 0 && errno == EAGAIN) return 0;
    return std::nullopt;
}

std::optional<size_t> FileDescriptor::WriteSome(ByteView bytes) const {
    const ssize_t count = WriteWithoutSignal(fd_, bytes);
    if (count >= 0) return count;
    if (errno == EAGAIN) return 0;
    return std::nullopt;
}

bool FileDescriptor::WriteAll(ByteView bytes) const {
    while (!bytes.empty()) {
        const auto count = WriteSome(bytes);
        if (!count || (*count == 0 && !WaitWritable(kForever))) return false;
        bytes = bytes.subspan(*count);
    }
    return true;
}

bool FileDescriptor::SetNonBlocking() const {
    const int flags = fcntl(fd_, F_GETFL);
    return flags >= 0 && fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace vyrdax::os
