// The Talmo2 comes with different chips from one device to the next; the Talmo3 family reports the status
// of several networks.
#pragma once

#include <atomic>

#include "models/device_port.h"

namespace vyrdax {

class DevicePortTalmo2 final : public DevicePort {
public:
    using DevicePort::DevicePort;

    uint32_t GetCanClockFrequency(uint32_t network_id) const override;

private:
    std::vector<ChipVersion> ParseChipVersions(const VersionBlock& versions, ExtendedVersionBlock& extended,
                                               LearnedFacts& facts) override;
};

class DevicePortTalmo3 : public DevicePort {
public:
    using DevicePort::DevicePort;

private:
    std::optional<StatusLayout> GetStatusLayout(ByteView report, const LearnedFacts& facts) const override;
};

class DevicePortTalmo3FlexRay final : public DevicePortTalmo3 {
public:
    using DevicePortTalmo3::DevicePortTalmo3;

    // 1 until the device has told; a count that it told is kept.
    uint32_t GetFlexRayControllerCount() const override;

private:
    mutable std::atomic<uint32_t> controller_count_ = 0;
};

}  // namespace vyrdax
