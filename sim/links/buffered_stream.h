// The device's end of a socket or a terminal, with a thread that reads it and writes that never wait.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/os/poll.h"
#include "sim/link.h"

namespace vyrdax::sim {

class BufferedStream {
public:
    explicit BufferedStream(os::FileDescriptor descriptor);
    ~BufferedStream() { Finish(); }

    // Both run on the stream's thread; `on_end` once, however the stream ends.
    void Start(std::function<void(ByteView)> on_bytes, std::function<void()> on_end);
    // Hands over what the host has sent so far, then closes and waits for the thread.
    void Finish();
    bool HasEnded() const { return ended_; }

    // A host that leaves an absurd amount unread is hung up on.
    void Write(ByteView bytes);
    size_t Backlog() const;
    void SetStalled(bool stalled);
    // While stalled, reads this many more bytes.
    void LetThrough(size_t bytes);
    void HangUp(Hangup how);

private:
    void Serve(const std::function<void(ByteView)>& on_bytes);
    void WriteBacklog();
    void Close();

    os::FileDescriptor descriptor_;
    os::Waker waker_;
    std::atomic<bool> stalled_ = false;
    std::atomic<size_t> let_through_ = 0;  // only the stream's thread takes from it
    std::atomic<bool> finishing_ = false;
    std::atomic<bool> ended_ = false;

    mutable std::mutex mutex_;  // guards these three, and writing to and closing the descriptor
    Bytes backlog_;
    size_t backlog_start_ = 0;
    std::optional<Hangup> hangup_;

    std::thread thread_;
};

}  // namespace vyrdax::sim
