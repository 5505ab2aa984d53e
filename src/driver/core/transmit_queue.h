// The encoded frames that wait for the transmit thread, for each channel of the link.
// Senders encode straight into the queue and the thread takes it whole, so no frame is copied on the way.
// Where the transport can take bytes without waiting, a sender hands them over itself: waking the thread
// costs more than the write.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "catalogue/networks.h"
#include "platform/bytes.h"
#include "platform/clock.h"

namespace vyrdax {

class TransmitQueue {
public:
    static constexpr size_t kCapacity = 24'576;
    // How long a sender waits for the thread to make room before the queue counts as full.
    static constexpr Milliseconds kRoomTimeout = 1000ms;

    enum class Result : uint8_t { Queued, Full, Closed };

    // The bytes of one channel.
    struct Batch {
        Bytes storage = Bytes(kCapacity);
        size_t size = 0;

        ByteView View() const { return ByteView(storage).first(size); }
    };
    // Writes what it can of the main channel's bytes without waiting, and returns the count.
    using Shortcut = std::function<size_t(ByteView)>;

    // Starts empty. A closed queue takes nothing and lets every waiter go.
    void Open(uint32_t channel_count, Shortcut shortcut);
    void Close();
    uint32_t ChannelCount() const;

    // For senders.

    // Calls `encode(room)`, which writes the next frame and returns its size or 0 when it does not fit, until
    // `count` frames are queued. The lock is let go only to wait for room.
    template <typename Encode>
    Result Push(uint32_t channel, size_t count, Milliseconds room_timeout, Encode&& encode) {
        std::unique_lock lock(mutex_);
        if (channel >= channel_count_) return Result::Closed;
        Batch& batch = queued_[channel];
        while (count > 0) {
            const size_t size = encode(MutableByteView(batch.storage).subspan(batch.size));
            if (size > 0) {
                batch.size += size;
                --count;
            } else if (const Result result = WaitForRoom(lock, channel, room_timeout);
                       result != Result::Queued) {
                return result;
            }
        }
        Announce(lock, channel);
        return Result::Queued;
    }
    Result Push(uint32_t channel, ByteView frame, Milliseconds room_timeout = kRoomTimeout);

    // While held, queued frames do not wake the thread: they leave on Wake, or with its next idle pass.
    void SetHeld(bool held);
    void Wake();
    // The bytes that the transport has not been given yet.
    size_t Waiting(uint32_t channel) const;
    // Until the transport has been given everything; false after `timeout` or once closed.
    bool Drain(Milliseconds timeout);

    // For the transmit thread.

    // Until there is something to send, or a batch taken is not yet Sent; false once closed.
    bool WaitForWork();
    // Exchanges the channel's frames for the storage of `batch`. They count as waiting until Sent.
    void Take(uint32_t channel, Batch& batch);
    // The transport has taken all of the channel's batch.
    void Sent(uint32_t channel);

private:
    Result WaitForRoom(std::unique_lock<std::mutex>& lock, uint32_t channel, Milliseconds timeout);
    void Announce(std::unique_lock<std::mutex>& lock, uint32_t channel);
    bool TryShortcut(uint32_t channel);
    bool AnyQueued() const;

    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable progress_;
    Shortcut shortcut_;
    TimePoint last_small_send_;
    std::array<Batch, kChannelCount> queued_;
    std::array<size_t, kChannelCount> being_written_{};
    std::array<uint64_t, kChannelCount> takes_{};
    uint32_t channel_count_ = 0;  // 0 while closed
    bool held_ = false;
    bool woken_ = false;
};

}  // namespace vyrdax
