// The Brunnels have a main processor and one on the USB side, which answers alone when there is no main
// power. The Brunnel2 also has two firmware variants with different networks.
#pragma once

#include <atomic>

#include "models/ports/zeb.h"

namespace vyrdax {

class DevicePortBrunnel : public ZebDevicePort {
public:
    using ZebDevicePort::ZebDevicePort;

    Capabilities GetCapabilities() const override;
    OnlineCapability GetOnlineCapability() const override;
    void SetComponentVersions(std::span<const ChipVersionEntry> entries) override;

protected:
    std::vector<ChipVersion> ParseChipVersions(const VersionBlock& versions, ExtendedVersionBlock& extended,
                                               LearnedFacts& facts) override;
    virtual std::string_view NoMainPowerText() const { return "Please connect main power to the Brunnel"; }
    bool IsRunningMainProcessor(const ChipVersionEntry& component) const;

private:
    // Lasts until the next connect makes a new port.
    std::atomic<bool> no_main_power_ = false;
};

class DevicePortBrunnel2 final : public DevicePortBrunnel {
public:
    using DevicePortBrunnel::DevicePortBrunnel;

    ChipId GetVariantInfo() const override { return chip::kBrunnel2Zchip; }
    VariantMap GetVariantMap() const override;
    BootloaderPlan PlanBootloader(std::string_view image_folder) const override;
    ChosenImages GetChosenImages() const override;

private:
    std::vector<ChipVersion> ParseChipVersions(const VersionBlock& versions, ExtendedVersionBlock& extended,
                                               LearnedFacts& facts) override;
    std::set<uint32_t> BuildSupportedNetworks() const override;
    std::string_view NoMainPowerText() const override { return "Please connect main power to the Brunnel2"; }
};

}  // namespace vyrdax
