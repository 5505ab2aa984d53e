// The frames that a monitor has sent lately, so that it knows them when it captures them. Any thread may
// use it.
#pragma once

#include <deque>
#include <mutex>

#include "platform/time/pc_clock.h"
#include "transports/ethernet/capture/outbox.h"

namespace vyrdax {

class SentFrames {
public:
    static constexpr uint32_t kLifetimeMs = 2000;

    void Add(const OutgoingFrame& frame) {
        Expire();
        const std::lock_guard lock(mutex_);
        frames_.push_back(frame);
    }

    // The description id of the oldest frame with these bytes. Each frame matches once.
    std::optional<uint16_t> Match(ByteView captured) {
        const std::lock_guard lock(mutex_);
        const auto found = std::ranges::find_if(
            frames_, [&](const OutgoingFrame& frame) { return std::ranges::equal(frame.bytes, captured); });
        if (found == frames_.end()) return std::nullopt;
        const uint16_t description_id = found->description_id;
        frames_.erase(found);
        return description_id;
    }

    void Expire() {
        const std::lock_guard lock(mutex_);
        const uint32_t now = GetTimeMs();
        while (!frames_.empty() && now - frames_.front().queued_ms >= kLifetimeMs) frames_.pop_front();
    }

    void Clear() {
        const std::lock_guard lock(mutex_);
        frames_.clear();
    }

private:
    std::mutex mutex_;
    std::deque<OutgoingFrame> frames_;
};

}  // namespace vyrdax
