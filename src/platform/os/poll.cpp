#include "platform/os/poll.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <vector>

namespace vyrdax::os {
namespace {

bool PollThroughSignals(std::span<pollfd> fds, Milliseconds timeout) {
    using Steady = std::chrono::steady_clock;
    const auto end = Steady::now() + timeout;
    for (Milliseconds left = timeout;; left = std::chrono::ceil<Milliseconds>(end - Steady::now())) {
        const int wait =
            timeout == kForever ? -1 : static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
        if (poll(fds.data(), fds.size(), wait) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

Waker::Waker() : event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Waker::Wake() const {
    eventfd_write(event_.Get(), 1);
}

void Waker::Reset() const {
    eventfd_t wakes = 0;
    eventfd_read(event_.Get(), &wakes);
}

bool Waker::Wait(Milliseconds timeout) const {
    PollEntry entry{&event_};
    if (!Poll({&entry, 1}, timeout) || !entry.readable) return false;
    Reset();
    return true;
}

bool Poll(std::span<PollEntry> entries, Milliseconds timeout, const Waker* waker) {
    // A receive thread polls on every pass, and must not allocate.
    std::array<pollfd, 4> few{};
    const size_t count = entries.size() + 1;
    std::vector<pollfd> many(count > few.size() ? count : 0);
    const std::span<pollfd> fds(many.empty() ? few.data() : many.data(), count);

    for (size_t i = 0; i < entries.size(); ++i) {
        const int events = (entries[i].want_read ? POLLIN : 0) | (entries[i].want_write ? POLLOUT : 0);
        fds[i] = {entries[i].descriptor->Get(), static_cast<short>(events), 0};
    }
    fds.back() = {waker ? waker->Descriptor().Get() : -1, POLLIN, 0};
    if (!PollThroughSignals(fds, timeout)) return false;

    constexpr int kFailed = POLLERR | POLLHUP | POLLNVAL;
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].readable = fds[i].revents & (POLLIN | kFailed);
        entries[i].writable = fds[i].revents & (POLLOUT | kFailed);
    }
    if (waker && fds.back().revents) waker->Reset();
    return true;
}

}  // namespace vyrdax::os
