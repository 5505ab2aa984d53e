// Made-up bus load on HS CAN, heard by one device only, and none by a device whose model lacks HS CAN. The
// first eight data bytes of each frame are its number, from 0 and little-endian, so that a reader can tell a
// lost, repeated or misplaced one.
#pragma once

#include <limits>

#include "sim/topics/traffic.h"

namespace vyrdax::sim {

struct LoadPlan {
    uint64_t frames = std::numeric_limits<uint64_t>::max();
    // 0: as fast as the link takes them.
    uint32_t frames_per_second = 0;
    // Every so many frames one is a CAN FD frame of 64 bytes; 0: none is.
    uint32_t can_fd_every = 0;
};

// Frames are made only while a host is attached, has traffic on and keeps up; none is ever skipped.
class Load final : public Topic {
public:
    explicit Load(Device& device) : device_(device), traffic_(*device.Get<Traffic>()) {}

    // Replaces the plan in force; the numbers go on. On a model without HS CAN it makes no frame.
    void Start(const LoadPlan& plan);
    void Stop() { plan_.frames = 0; }
    uint64_t SentCount() const { return sent_; }

private:
    void Step(uint64_t run);
    uint64_t FramesDue();
    void Generate(size_t count);

    Device& device_;
    Traffic& traffic_;
    LoadPlan plan_;
    uint64_t run_ = 0;  // tells the steps of a replaced plan to end
    uint64_t sent_ = 0;
    TimePoint paid_until_;
    std::vector<DaxMessage> records_;
    Bytes long_payloads_;
};

}  // namespace vyrdax::sim
