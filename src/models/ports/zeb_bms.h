// The port of the wBMS. Its firmware variant is a WIL release: the one that the device runs or is to run.
#pragma once

#include "models/device_port.h"

namespace vyrdax {

class DevicePortZebBMS final : public DevicePort {
public:
    DevicePortZebBMS(const Model& model, const DaxDevice& record);

    VariantMap GetVariantMap() const override;
    BootloaderPlan PlanBootloader(std::string_view image_folder) const override;
    ChosenImages GetChosenImages() const override;

private:
    // That of the release that the firmware variant names.
    std::string ImageName() const;
    std::vector<ChipVersion> ParseChipVersions(const VersionBlock& versions, ExtendedVersionBlock& extended,
                                               LearnedFacts& facts) override;
};

}  // namespace vyrdax
