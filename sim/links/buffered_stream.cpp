/*
 * One thread polls the descriptor, passes on what it reads and drains the backlog, while Write
 * sends what fits at once, queues the rest and wakes that thread. The stall settings and the
 * finishing flag are atomics that Serve reads afresh on each pass, so a change needs a Wake to be
 * noticed. However Serve returns, the end callback runs before the descriptor is closed.
 */
#include "sim/links/buffered_stream.h"

#include <sys/socket.h>

#include <algorithm>

namespace vyrdax::sim {
namespace {

constexpr size_t kReadSize = 64 * 1024;
constexpr size_t kMaxBacklog = 256 * 1024 * 1024;
// More than the system can hold for one stream, so that only a host that goes on sending is cut off.
constexpr int kMaxFinalReads = 512;

}  // namespace

BufferedStream::BufferedStream(os::FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {
    descriptor_.SetNonBlocking();
}

void BufferedStream::Start(std::function<void(ByteView)> on_bytes, std::function<void()> on_end) {
    thread_ = std::thread([this, on_bytes = std::move(on_bytes), on_end = std::move(on_end)] {
        Serve(on_bytes);
        on_end();
        Close();
    });
}

void BufferedStream::Finish() {
    finishing_ = true;
    waker_.Wake();
    // The check lets Finish run twice, or without a Start. The callbacks must not call it, since a
    // thread cannot join itself.
    if (thread_.joinable()) thread_.join();
}

void BufferedStream::Serve(const std::function<void(ByteView)>& on_bytes) {
    Bytes buffer(kReadSize);
    for (int final_reads = 0; final_reads < kMaxFinalReads;) {
        // Read once per pass, so that the limit and the subtraction below agree. With 100 bytes
        // let through, at most 100 are read and taken off, so the count cannot wrap below zero.
        const bool stalled = stalled_;
        const size_t allowed = stalled ? std::min(let_through_.load(), buffer.size()) : buffer.size();
        os::PollEntry entry{.descriptor = &descriptor_, .want_read = allowed > 0};
        {
            const std::lock_guard lock(mutex_);
            if (hangup_) return;
            entry.want_write = !backlog_.empty();
        }
        const bool finishing = finishing_;
        if (!os::Poll({&entry, 1}, finishing ? 0ms : kForever, &waker_)) return;
        if (entry.writable) {
            const std::lock_guard lock(mutex_);
            WriteBacklog();
        }
        if (entry.readable) {
            const auto count = descriptor_.ReadSome(MutableByteView(buffer).first(allowed));
            if (!count) return;
            if (stalled) let_through_ -= *count;
            // The mutex is not held here, so the callback may call Write.
            on_bytes(ByteView(buffer).first(*count));
        }
        // When finishing, the first pass with nothing to read ends the loop at once; otherwise it
        // ends after 512 reads of at most 64 KiB, 32 MiB in all.
        if (finishing) final_reads += entry.readable ? 1 : kMaxFinalReads;
    }
}

void BufferedStream::Close() {
    const std::lock_guard lock(mutex_);
    if (hangup_ == Hangup::Abrupt) {
        // Lingering for zero seconds makes the close reset a TCP connection instead of ending it
        // in order.
        const linger reset{.l_onoff = 1, .l_linger = 0};
        setsockopt(descriptor_.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    descriptor_.Reset();
    ended_ = true;
}

void BufferedStream::Write(ByteView bytes) {
    const std::lock_guard lock(mutex_);
    if (hangup_ || ended_) return;
    // Only an empty backlog may be bypassed, or new bytes would overtake queued ones. If 600 of
    // 1000 bytes go out, 400 are queued and the thread is woken to poll for writing.
    if (backlog_.empty()) {
        // After a failure the host is gone; the reading side finds that out.
        bytes = bytes.subspan(descriptor_.WriteSome(bytes).value_or(bytes.size()));
        if (bytes.empty()) return;
        waker_.Wake();
    }
    backlog_.insert(backlog_.end(), bytes.begin(), bytes.end());
    if (backlog_.size() - backlog_start_ > kMaxBacklog) {
        hangup_ = Hangup::Abrupt;
        waker_.Wake();
    }
}

void BufferedStream::WriteBacklog() {
    const ByteView waiting = ByteView(backlog_).subspan(backlog_start_);
    if (waiting.empty()) return;
    backlog_start_ += descriptor_.WriteSome(waiting).value_or(waiting.size());
    // Dropping the sent part only once it is at least half means that no more bytes are moved than
    // are dropped: 600 sent of 1000 moves 400, while 400 sent of 1000 moves none yet.
    if (backlog_start_ * 2 >= backlog_.size()) {
        backlog_.erase(backlog_.begin(), backlog_.begin() + std::exchange(backlog_start_, 0));
    }
}

size_t BufferedStream::Backlog() const {
    const std::lock_guard lock(mutex_);
    return backlog_.size() - backlog_start_;
}

void BufferedStream::SetStalled(bool stalled) {
    stalled_ = stalled;
    waker_.Wake();
}

void BufferedStream::LetThrough(size_t bytes) {
    let_through_ += bytes;
    waker_.Wake();
}

void BufferedStream::HangUp(Hangup how) {
    const std::lock_guard lock(mutex_);
    // The first hang-up decides how the connection closes; later ones change nothing.
    if (!hangup_) hangup_ = how;
    waker_.Wake();
}

}  // namespace vyrdax::sim
