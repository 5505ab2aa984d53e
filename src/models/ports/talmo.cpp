#include "models/ports/talmo.h"

#include <algorithm>

#include "models/model.h"

namespace vyrdax {
namespace {

constexpr uint32_t kCchipCanClockHz = 40'000'000;
// Present when the Talmo2's core is of the SG4 kind.
constexpr size_t kSg4Pair = 3;

// A Talmo3 report of exactly this size states its number of entries; any other has one or, if long, three.
constexpr size_t kCountedReportSize = 100;
constexpr size_t kEntryCountOffset = 97;
constexpr size_t kThreeEntryReportSize = 20;

}  // namespace

uint32_t DevicePortTalmo2::GetCanClockFrequency(uint32_t network_id) const {
    if (IsCanNetwork(network_id) && Facts()->chip_version_map.contains(chip::kTalmo2Cchip))
        return kCchipCanClockHz;
    return DevicePort::GetCanClockFrequency(network_id);
}

std::vector<ChipVersion> DevicePortTalmo2::ParseChipVersions(const VersionBlock& versions,
                                                             ExtendedVersionBlock& extended,
                                                             LearnedFacts& facts) {
    // The row gives the main chip and the core; the chip between them names itself.
    std::vector<ChipVersion> chips = DevicePort::ParseChipVersions(versions, extended, facts);
    if (versions[kSg4Pair].present) chips.back().chip_id = chip::kTalmo2CoreSg4;
    const ModuleRecord& module = extended.modules[0];
    if (module.flags & ModuleRecord::kPresent)
        chips.insert(chips.begin() + 1, {module.chip_id, module.major, module.minor});
    return chips;
}

std::optional<StatusLayout> DevicePortTalmo3::GetStatusLayout(ByteView report,
                                                              const LearnedFacts& /*facts*/) const {
    StatusLayout layout = GetModel().status;
    if (report.size() == kCountedReportSize) {
        layout.max_entries = std::max(layout.max_entries, report[kEntryCountOffset]);
    } else if (report.size() >= kThreeEntryReportSize) {
        layout.max_entries = 3;
    }
    return layout;
}

uint32_t DevicePortTalmo3FlexRay::GetFlexRayControllerCount() const {
    if (const uint32_t known = controller_count_) return known;
    for (const ChipVersionEntry& component : GetComponentVersionList()) {
        if (component.valid && component.chip_id == chip::kKaz02Fchip)
            return controller_count_ = component.model_value;
    }
    return 1;
}

}  // namespace vyrdax
