// A simulated device's settings: a block in use and a stored one for each channel. It does not look inside.
#pragma once

#include <array>

#include "sim/application.h"

namespace vyrdax::sim {

class SettingsStore final : public Topic {
public:
    explicit SettingsStore(Device& device);

    const Bytes& Block(Channel channel = kMainChannel) const { return channels_.at(channel).in_use; }
    const Bytes& Stored(Channel channel = kMainChannel) const { return channels_.at(channel).stored; }
    // Sets both.
    void SetBlock(const Bytes& block, Channel channel = kMainChannel);

    void OnRestart() override;

private:
    struct Blocks {
        Bytes in_use;
        Bytes stored;
        Bytes arriving;
    };

    void Write(const Request& request);

    std::array<Blocks, kChannelCount> channels_;
};

}  // namespace vyrdax::sim
