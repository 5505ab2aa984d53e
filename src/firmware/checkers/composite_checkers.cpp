#include "firmware/checkers/composite_checkers.h"

#include <algorithm>
#include <iterator>

#include "firmware/images/image_facts.h"

namespace vyrdax {

void CDravik3GUpdateChecker::AddCheckers(UpdateCheckers children) {
    children_.insert(children_.begin(), std::make_move_iterator(children.begin()),
                     std::make_move_iterator(children.end()));
}

ChipUpdateMap CDravik3GUpdateChecker::CheckForUpdates(bool ask) {
    ChipUpdateMap result;
    for (const auto& child : children_) {
        const ChipUpdateMap answer = child->CheckForUpdates(ask);
        if (answer.empty()) continue;
        const bool needed = answer.begin()->second;
        bool& entry = result[child->GetChipId()];
        entry = Merge(entry, needed);
        if (needed) ask = false;
    }
    return result;
}

ChipVersionMap CDravik3GUpdateChecker::GetImageVersions() {
    ChipVersionMap result;
    for (const auto& child : children_) result.merge(child->GetImageVersions());
    return result;
}

ZynQUpdateChecker::ZynQUpdateChecker(CheckedChip chip) {
    UpdateCheckers children;
    children.push_back(std::make_unique<FpgaUpdateChecker>(std::move(chip)));
    AddCheckers(std::move(children));
}

GenericChecker::GenericChecker(std::span<const ChipId> firmware_chips,
                               std::span<const ChipVersionEntry> running, const ChosenImages& chosen)
    : running_(running.begin(), running.end()) {
    for (const ChipVersionEntry& image : GetChipFirmwareVersions(firmware_chips)) {
        images_[image.chip_id] = image;
    }
    for (const auto& [id, image] : chosen) {
        if (!images_.contains(id)) continue;
        // A chosen image that the library does not hold leaves the chip without one, as for any other.
        if (const auto version = GetChipFirmwareVersion(id, image)) {
            images_[id] = *version;
        } else {
            images_.erase(id);
        }
    }
}

bool GenericChecker::ListsAlternativeOf(ChipId chip_id) const {
    for (const std::vector<ChipId>& chips : alternatives_) {
        if (std::ranges::count(chips, chip_id) == 0) continue;
        for (const ChipId other : chips) {
            if (other != chip_id && FindChipVersion(running_, other) != nullptr) return true;
        }
    }
    return false;
}

ChipUpdateMap GenericChecker::CheckForUpdates(bool /*ask*/) {
    ChipUpdateMap result;
    for (const auto& [id, image] : images_) {
        if (excluded_.contains(id)) continue;
        const ChipVersionEntry* running = FindChipVersion(running_, id);
        result[id] = running != nullptr ? HasUsableVersion(*running) && running->version != image.version
                                        : !ignore_unreported_ && !ListsAlternativeOf(id);
    }
    return result;
}

}  // namespace vyrdax
