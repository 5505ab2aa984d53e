// A simulated device on its buses. While traffic is on it sends what the host transmits, returns each frame
// marked as transmitted, and passes on what it hears from others.
#pragma once

#include <set>
#include <span>

#include "sim/application.h"
#include "sim/bus.h"
#include "sim/topics/device_clock.h"

namespace vyrdax::sim {

class Traffic final : public Topic {
public:
    explicit Traffic(Device& device);

    bool IsOn() const { return (on_ || !exceptions_.empty()) && device_.RunsApplication(); }
    // Whether the model has the network, and the host has it switched on.
    bool Carries(NetworkId network) const;

    // Frames that hosts have transmitted, whether or not they could be sent.
    uint64_t TransmitCount() const { return transmit_count_; }
    // Without the echo a host can transmit without having to read.
    void SetEcho(bool echo) { echo_ = echo; }

    // Stamps the records with the time and hands them to the hosts, if traffic is on.
    void Deliver(std::span<DaxMessage> records, Channel channel = kMainChannel);

    void OnRestart() override;

private:
    void Switch(const Request& request);
    void Transmit(Channel channel, std::span<DaxMessage> records);
    void Hear(const BusFrames& frames);
    void Beat();

    Device& device_;
    const DeviceClock& clock_;
    bool on_ = false;
    bool echo_ = true;
    std::set<NetworkId> exceptions_;  // the networks that were switched the other way, one by one
    uint64_t transmit_count_ = 0;
    Bytes encoded_;
    Bus::Tap tap_;
};

}  // namespace vyrdax::sim
