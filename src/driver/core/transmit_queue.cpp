#include "driver/core/transmit_queue.h"

#include <algorithm>
#include <utility>

namespace vyrdax {
namespace {

constexpr Milliseconds kHeldPass = 100ms;

// A host that sends frame after frame, each in a call of its own, is better served by the thread, which
// gathers them into one write.
constexpr size_t kSmallSend = 2048;
constexpr Duration kBackToBack = 3us;

}  // namespace

void TransmitQueue::Open(uint32_t channel_count, Shortcut shortcut) {
    const std::lock_guard lock(mutex_);
    shortcut_ = std::move(shortcut);
    channel_count_ = std::min(channel_count, kChannelCount);
}

void TransmitQueue::Close() {
    const std::lock_guard lock(mutex_);
    channel_count_ = 0;
    for (Batch& batch : queued_) batch.size = 0;
    being_written_ = {};
    work_.notify_all();
    progress_.notify_all();
}

uint32_t TransmitQueue::ChannelCount() const {
    const std::lock_guard lock(mutex_);
    return channel_count_;
}

TransmitQueue::Result TransmitQueue::Push(uint32_t channel, ByteView frame, Milliseconds room_timeout) {
    if (frame.empty() || frame.size() > kCapacity) return Result::Full;
    return Push(channel, 1, room_timeout, [&](MutableByteView room) {
        return room.size() < frame.size() ? 0 : CopyBytes(frame, room);
    });
}

TransmitQueue::Result TransmitQueue::WaitForRoom(std::unique_lock<std::mutex>& lock, uint32_t channel,
                                                 Milliseconds timeout) {
    if (TryShortcut(channel)) return Result::Queued;
    woken_ = true;
    work_.notify_one();
    const uint64_t takes = takes_[channel];
    const auto moved = [&] { return channel >= channel_count_ || takes_[channel] != takes; };
    if (!progress_.wait_for(lock, Deadline(timeout).Remaining(), moved)) return Result::Full;
    return channel < channel_count_ ? Result::Queued : Result::Closed;
}

// Whether the channel's queue is now empty.
bool TransmitQueue::TryShortcut(uint32_t channel) {
    if (channel != kMainChannel || being_written_[channel] != 0) return false;
    Batch& batch = queued_[channel];
    const size_t written = shortcut_(batch.View());
    if (written == 0) return false;
    const ByteView rest = batch.View().subspan(written);
    std::copy(rest.begin(), rest.end(), batch.storage.begin());
    batch.size = rest.size();
    if (batch.size != 0) return false;
    ++takes_[channel];
    progress_.notify_all();
    return true;
}

void TransmitQueue::Announce(std::unique_lock<std::mutex>& lock, uint32_t channel) {
    if (held_ || queued_[channel].size == 0) return;
    if (queued_[channel].size > kSmallSend) {
        if (TryShortcut(channel)) return;
    } else {
        const bool sent = Now() - last_small_send_ > kBackToBack && TryShortcut(channel);
        last_small_send_ = Now();
        if (sent) return;
    }
    // Unlocked first, or the thread would wake only to block on the mutex.
    lock.unlock();
    work_.notify_one();
}

void TransmitQueue::SetHeld(bool held) {
    const std::lock_guard lock(mutex_);
    held_ = held;
    work_.notify_one();
}

void TransmitQueue::Wake() {
    const std::lock_guard lock(mutex_);
    if (!AnyQueued()) return;
    woken_ = true;
    work_.notify_one();
}

size_t TransmitQueue::Waiting(uint32_t channel) const {
    const std::lock_guard lock(mutex_);
    return channel < channel_count_ ? queued_[channel].size + being_written_[channel] : 0;
}

bool TransmitQueue::Drain(Milliseconds timeout) {
    Wake();
    std::unique_lock lock(mutex_);
    const auto empty = [&] { return !AnyQueued() && being_written_ == decltype(being_written_){}; };
    return progress_.wait_for(lock, timeout, empty) && channel_count_ != 0;
}

bool TransmitQueue::AnyQueued() const {
    return std::any_of(queued_.begin(), queued_.end(), [](const Batch& batch) { return batch.size != 0; });
}

bool TransmitQueue::WaitForWork() {
    std::unique_lock lock(mutex_);
    while (channel_count_ != 0) {
        const bool due = std::exchange(woken_, false) || !held_;
        // The rest of a batch that the transport could not take at once is always due.
        const bool begun = being_written_ != decltype(being_written_){};
        if ((due && AnyQueued()) || begun) return true;
        if (!held_) {
            work_.wait(lock);
        } else if (work_.wait_for(lock, kHeldPass) == std::cv_status::timeout) {
            woken_ = true;
        }
    }
    return false;
}

void TransmitQueue::Take(uint32_t channel, Batch& batch) {
    batch.size = 0;
    {
        const std::lock_guard lock(mutex_);
        std::swap(queued_[channel], batch);
        being_written_[channel] = batch.size;
        ++takes_[channel];
    }
    progress_.notify_all();
}

void TransmitQueue::Sent(uint32_t channel) {
    const std::lock_guard lock(mutex_);
    being_written_[channel] = 0;
    if (!AnyQueued()) progress_.notify_all();
}

}  // namespace vyrdax
