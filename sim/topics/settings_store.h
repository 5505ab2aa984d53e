// A simulated device's settings: a block in use and a stored one for each channel. Each starts as
// the factory settings of the model, or of the board that is fitted when the block is first used.
#pragma once

#include <map>

#include "sim/application.h"

namespace vyrdax::sim {

class SettingsStore final : public Topic {
public:
    explicit SettingsStore(Device& device);

    const Bytes& Block(Channel channel = kMainChannel) { return Of(channel).in_use; }
    const Bytes& Stored(Channel channel = kMainChannel) { return Of(channel).stored; }
    // Sets both.
    void SetBlock(const Bytes& block, Channel channel = kMainChannel);

    void OnRestart() override;

private:
    struct Blocks {
        Bytes in_use;
        Bytes stored;
        Bytes arriving;
    };

    Blocks& Of(Channel channel);
    Bytes FactorySettings(Channel channel) const;
    void Write(const Request& request);

    Device& device_;
    std::map<Channel, Blocks> channels_;
};

}  // namespace vyrdax::sim
