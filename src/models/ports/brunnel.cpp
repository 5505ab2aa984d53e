#include "models/ports/brunnel.h"

#include <algorithm>

#include "firmware/bundle/bundle.h"
#include "models/model_bootloader.h"

namespace vyrdax {
namespace {

// The pairs of the version block. The first is that of whichever processor the link leads to.
constexpr size_t kAnsweringPair = 0;
constexpr size_t kMainPair = 1;
constexpr size_t kUsbSidePair = 2;
constexpr VersionPair kNoVersion = {.major = 0xFF, .minor = 0xFF};

struct Brunnel2Variant {
    std::string_view description;
    std::string_view image_key;
    NetworkCounts networks;  // besides those of the model's row
};

// By variant number.
constexpr Brunnel2Variant kVariants[] = {
    {"6x T1S, 1x CAN, 16x LIN", "ZebBrunnel2_T1S_LIN_SW_bin", {.lin = 16}},
    {"8x T1S, 4x CAN, 6x LIN", "ZebBrunnel2_T1S_CAN_SW_bin", {.can = 4, .automotive_ethernet = 10, .spi = 8}},
};

constexpr uint32_t KnownVariantOrFirst(uint32_t variant) {
    return variant < std::size(kVariants) ? variant : 0;
}

}  // namespace

Capabilities DevicePortBrunnel::GetCapabilities() const {
    const Capabilities lost = no_main_power_ ? capability::kRtc | capability::kFlag48 : 0;
    return DevicePort::GetCapabilities() & ~lost;
}

OnlineCapability DevicePortBrunnel::GetOnlineCapability() const {
    return no_main_power_ ? OnlineCapability{false, NoMainPowerText()} : DevicePort::GetOnlineCapability();
}

bool DevicePortBrunnel::IsRunningMainProcessor(const ChipVersionEntry& component) const {
    const auto is_this_main_chip = [&](const VersionSource& source) {
        return source.pair == kMainPair && source.chip == component.chip_id;
    };
    return HasUsableVersion(component) && std::ranges::any_of(GetModel().versions, is_this_main_chip);
}

void DevicePortBrunnel::SetComponentVersions(std::span<const ChipVersionEntry> entries) {
    DevicePort::SetComponentVersions(entries);
    if (std::ranges::none_of(entries, [this](const auto& entry) { return IsRunningMainProcessor(entry); })) {
        no_main_power_ = true;
    }
}

std::vector<ChipVersion> DevicePortBrunnel::ParseChipVersions(const VersionBlock& versions,
                                                              ExtendedVersionBlock& extended,
                                                              LearnedFacts& facts) {
    const VersionPair& main = versions[kMainPair];
    const VersionPair& usb_side = versions[kUsbSidePair];
    VersionBlock resolved{};
    if (main.present || usb_side.present) {
        resolved[kMainPair] = main.present ? main : kNoVersion;
        resolved[kUsbSidePair] = usb_side.present ? usb_side : kNoVersion;
        if (!main.present) no_main_power_ = true;
    } else {
        resolved[GetDeviceRecord().networkAttached ? kMainPair : kUsbSidePair] = versions[kAnsweringPair];
    }
    return DevicePort::ParseChipVersions(resolved, extended, facts);
}

VariantMap DevicePortBrunnel2::GetVariantMap() const {
    VariantMap variants;
    for (uint32_t number = 0; number < std::size(kVariants); ++number)
        variants[number] = kVariants[number].description;
    return variants;
}

BootloaderPlan DevicePortBrunnel2::PlanBootloader(std::string_view image_folder) const {
    const Brunnel2Variant& variant = kVariants[KnownVariantOrFirst(GetFirmwareVariant())];
    BootloaderPlan plan = DevicePort::PlanBootloader(image_folder);
    plan.buffers[chip::kBrunnel2Zchip] = {GetBundleImage(variant.image_key)};
    return plan;
}

ChosenImages DevicePortBrunnel2::GetChosenImages() const {
    const Brunnel2Variant& variant = kVariants[KnownVariantOrFirst(GetFirmwareVariant())];
    return {{chip::kBrunnel2Zchip, FindImageByKey(variant.image_key)}};
}

std::vector<ChipVersion> DevicePortBrunnel2::ParseChipVersions(const VersionBlock& versions,
                                                               ExtendedVersionBlock& extended,
                                                               LearnedFacts& facts) {
    facts.firmware_variant = 0;
    for (const ChipVersionEntry& component : facts.components) {
        if (IsRunningMainProcessor(component))
            facts.firmware_variant = KnownVariantOrFirst(component.model_value);
    }
    return DevicePortBrunnel::ParseChipVersions(versions, extended, facts);
}

std::set<uint32_t> DevicePortBrunnel2::BuildSupportedNetworks() const {
    std::set<uint32_t> networks = DevicePort::BuildSupportedNetworks();
    const uint32_t variant = GetFirmwareVariant();
    if (variant < std::size(kVariants)) networks.merge(kVariants[variant].networks.DeviceIndices());
    return networks;
}

}  // namespace vyrdax
