// The captured frames that wait to be read, in arrival order. One thread adds, others take.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "platform/os/packet_capture.h"
#include "platform/threads/event.h"
#include "platform/time/pc_clock.h"
#include "transports/ethernet/frames/device_frame.h"

namespace vyrdax {

// It has no initialisers, so that making the ring touches none of its pages.
struct CapturedFrameSlot {
    uint32_t queued_ms;                      // GetTimeMs
    std::chrono::microseconds capture_time;  // Unix time
    size_t size;
    std::array<uint8_t, kMaxStoredFrameSize> bytes;

    ByteView Frame() const { return ByteView(bytes).first(size); }
};

class FrameRing {
public:
    static constexpr size_t kCapacity = 19'989;

    bool Allocate() {
        if (!slots_) slots_.reset(new (std::nothrow) CapturedFrameSlot[kCapacity]);
        return slots_ != nullptr;
    }

    // Returns how many frames were waiting; at kCapacity this one is dropped.
    size_t Add(const os::CapturedFrame& frame) {
        const std::lock_guard lock(mutex_);
        if (count_ == kCapacity) return count_;
        // Starting over keeps a ring that is read promptly to its first few pages.
        if (count_ == 0) front_ = 0;
        CapturedFrameSlot& slot = slots_[(front_ + count_) % kCapacity];
        slot.queued_ms = GetTimeMs();
        slot.capture_time = frame.time;
        slot.size = CopyBytes(frame.bytes, slot.bytes);
        arrived_.Set();
        return count_++;
    }

    // Offers the frames to `take` until it returns false; that frame and the later ones stay.
    template <typename Take>
    void Consume(Take&& take) {
        const std::lock_guard lock(mutex_);
        for (; count_ > 0 && take(slots_[front_]); --count_) front_ = (front_ + 1) % kCapacity;
        if (count_ > 0) arrived_.Set();
    }

    size_t Count() const {
        const std::lock_guard lock(mutex_);
        return count_;
    }

    void Clear() {
        const std::lock_guard lock(mutex_);
        count_ = 0;
    }

    // Set when a frame is added, and when a reader leaves some behind.
    OEvent& Arrived() { return arrived_; }

private:
    mutable std::mutex mutex_;
    std::unique_ptr<CapturedFrameSlot[]> slots_;
    size_t front_ = 0;
    size_t count_ = 0;
    OEvent arrived_;
};

}  // namespace vyrdax
