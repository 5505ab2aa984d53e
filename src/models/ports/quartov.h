// The port of the Quarrin and the Tovel. Each carries a Zolv board of the Talmo2 or the Sprett kind and up
// to two more in its slots, and much follows from the chips of those boards: until GetChipVersionMap has
// been called, the port knows of none and ignores status reports.
#pragma once

#include "models/device_port.h"

namespace vyrdax {

class DevicePortQuartov final : public DevicePort {
public:
    using DevicePort::DevicePort;

    Capabilities GetCapabilities() const override;
    uint32_t GetCapabilityValue6() const override;
    uint32_t GetFlexRayControllerCount() const override { return HasFlexRay() ? 2 : 0; }

private:
    std::vector<ChipVersion> ParseChipVersions(const VersionBlock& versions, ExtendedVersionBlock& extended,
                                               LearnedFacts& facts) override;
    std::optional<StatusLayout> GetStatusLayout(ByteView report, const LearnedFacts& facts) const override;
};

}  // namespace vyrdax
