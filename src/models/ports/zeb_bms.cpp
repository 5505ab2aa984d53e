#include "models/ports/zeb_bms.h"

#include "firmware/images/wil_versions.h"
#include "models/model_bootloader.h"

namespace vyrdax {
namespace {

uint32_t KnownReleaseOrLatest(uint32_t code) {
    return IsKnownWilVersion(code) ? code : GetLatestWilVersion().GetCode();
}

}  // namespace

DevicePortZebBMS::DevicePortZebBMS(const Model& model, const DaxDevice& record) : DevicePort(model, record) {
    SetFirmwareVariant(GetLatestWilVersion().GetCode());
}

VariantMap DevicePortZebBMS::GetVariantMap() const {
    VariantMap variants;
    for (const WilVersionEntry& release : GetWilVersionTable())
        variants[release.GetCode()] = release.GetImageName();
    return variants;
}

BootloaderPlan DevicePortZebBMS::PlanBootloader(std::string_view image_folder) const {
    BootloaderPlan plan;
    plan.paths[chip::kBmsMchip] = std::string(image_folder) + ImageName();
    return plan;
}

ChosenImages DevicePortZebBMS::GetChosenImages() const {
    return {{chip::kBmsMchip, FindImageByFileName(ImageName())}};
}

std::string DevicePortZebBMS::ImageName() const {
    return GetVariantMap().at(KnownReleaseOrLatest(GetFirmwareVariant()));
}

std::vector<ChipVersion> DevicePortZebBMS::ParseChipVersions(const VersionBlock& versions,
                                                             ExtendedVersionBlock& extended,
                                                             LearnedFacts& facts) {
    for (const ChipVersionEntry& component : facts.components) {
        if (component.valid && component.chip_id == chip::kBmsWil)
            facts.firmware_variant = KnownReleaseOrLatest(component.version);
    }
    return DevicePort::ParseChipVersions(versions, extended, facts);
}

}  // namespace vyrdax
