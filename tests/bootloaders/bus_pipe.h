// A message pipe straight onto one network of the simulator's bus, as a device would be, with no driver.
#pragma once

#include <mutex>
#include <vector>

#include "protocols/dravik_pipe.h"
#include "sim/bus.h"

namespace vyrdax::test {

// What pipes have sent, kept beyond their lives.
class SentFrames {
public:
    void Add(const DaxMessage& record) {
        const std::lock_guard lock(mutex_);
        frames_.push_back(record);
    }
    std::vector<DaxMessage> All() {
        const std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    std::mutex mutex_;
    std::vector<DaxMessage> frames_;
};

class BusPipe final : public IDravikPipe {
public:
    BusPipe(sim::Bus& bus, NetworkId network, SentFrames& sent)
        : network_(network), sent_(sent), tap_(bus, [this](const sim::BusFrames& frames) { Hear(frames); }) {}

    bool Open() override { return true; }
    bool Close() override { return true; }
    bool IsOpen() override { return true; }
    bool Authenticate() override { return true; }

    bool ReadMessages() override {
        const std::lock_guard lock(mutex_);
        held_.insert(held_.end(), heard_.begin(), heard_.end());
        heard_.clear();
        return true;
    }
    const std::vector<DaxMessage>& GetMessages() override { return held_; }
    void ClearMessages() override { held_.clear(); }

    bool Transmit(const DaxMessage& message) override {
        DaxMessage record = message;
        record.networkIdLow = static_cast<uint8_t>(network_);
        record.networkIdHigh = static_cast<uint8_t>(network_ >> 8);
        record.protocol = DAX_PROTOCOL_CAN;
        sent_.Add(record);
        tap_.Send({sim::BusFrame(record)});
        return true;
    }

private:
    void Hear(const sim::BusFrames& frames) {
        const std::lock_guard lock(mutex_);
        for (const sim::BusFrame& frame : frames) heard_.push_back(frame.Record());
    }

    const NetworkId network_;
    std::mutex mutex_;
    std::vector<DaxMessage> heard_;
    std::vector<DaxMessage> held_;
    SentFrames& sent_;
    sim::Bus::Tap tap_;
};

}  // namespace vyrdax::test
