#include "models/ports/quartov.h"

#include "models/model.h"

namespace vyrdax {
namespace {

// The module records of the extended version block.
constexpr size_t kSlot1Record = 0;
constexpr size_t kBoardRecord = 1;
constexpr size_t kSlot2Record = 2;

constexpr MajorMinor kFirstFirmwareWithFlexRay = {1, 71};

bool HasZolvBoard(const ChipVersionMap& chips) {
    return chips.contains(chip::kZolvMchip) || chips.contains(chip::kSprettZchip);
}

void AppendSlotChips(uint32_t slot, ModuleRecord& module, std::vector<ChipVersion>& chips) {
    if (!(module.flags & ModuleRecord::kPresent)) return;
    if (module.chip_id == 0) {
        module.flags &= ~(ModuleRecord::kPresent | ModuleRecord::kSecondVersionPresent);
        return;
    }
    chips.push_back({module.chip_id, module.major, module.minor});
    if (module.flags & ModuleRecord::kSecondVersionPresent) {
        chips.push_back({MapChipIdVariant(chip::kZolvZchip, slot), module.second_major, module.second_minor});
    }
}

}  // namespace

Capabilities DevicePortQuartov::GetCapabilities() const {
    using namespace capability;
    Capabilities capabilities = DevicePort::GetCapabilities();
    const auto facts = Facts();
    if (HasZolvBoard(facts->chip_version_map)) capabilities |= kFlag30 | kFlag36 | kMacAddressList;
    if (facts->chip_version_map.contains(chip::kSprettZchip)) {
        capabilities |= kFlag31;
        if (facts->firmware_version >= kFirstFirmwareWithFlexRay) capabilities |= kFlexRay;
    }
    return capabilities;
}

uint32_t DevicePortQuartov::GetCapabilityValue6() const {
    return HasZolvBoard(Facts()->chip_version_map) ? 1 : 0;
}

std::vector<ChipVersion> DevicePortQuartov::ParseChipVersions(const VersionBlock& versions,
                                                              ExtendedVersionBlock& extended,
                                                              LearnedFacts& facts) {
    std::vector<ChipVersion> chips = DevicePort::ParseChipVersions(versions, extended, facts);
    if (extended.modules[kBoardRecord].chip_id == chip::kSprettZchip) {
        for (ChipVersion& version : chips) {
            if (version.chip_id == chip::kZolvMchip) version.chip_id = chip::kSprettZchip;
            if (version.chip_id == chip::kZolvZchip) version.chip_id = chip::kSprettFchip;
        }
    }
    AppendSlotChips(1, extended.modules[kSlot1Record], chips);
    AppendSlotChips(2, extended.modules[kSlot2Record], chips);
    return chips;
}

std::optional<StatusLayout> DevicePortQuartov::GetStatusLayout(ByteView report,
                                                               const LearnedFacts& facts) const {
    if (!HasZolvBoard(facts.chip_version_map)) return std::nullopt;
    // A board of the Talmo2 kind may send the four power flags alone.
    if (facts.chip_version_map.contains(chip::kZolvMchip) &&
        report.size() <= status_layout::kPowerFlags.min_size) {
        return status_layout::kPowerFlags;
    }
    return GetModel().status;
}

}  // namespace vyrdax
