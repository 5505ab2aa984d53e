#include "firmware/checkers/version_rules.h"

#include <algorithm>
#include <atomic>

#include "firmware/display/notices.h"

namespace vyrdax {
namespace {

uint32_t VersionOf(std::span<const ChipVersionEntry> list, ChipId chip_id) {
    const ChipVersionEntry* entry = FindChipVersion(list, chip_id);
    return entry != nullptr ? entry->version : 0;
}

}  // namespace

bool VersionsEqual(uint32_t running, uint32_t image) {
    return running == image;
}

bool RunningNotOlder(uint32_t running, uint32_t image) {
    return running >= image;
}

bool VersionsEqualOrUnset(uint32_t running, uint32_t image) {
    return running == image || running == 0 || running == kNoVersionWord;
}

bool AlwaysCurrent(uint32_t /*running*/, uint32_t /*image*/) {
    return true;
}

bool CurrentFromThirdCall() {
    static constinit std::atomic<uint64_t> calls = 0;
    return ++calls >= 3;
}

bool AskReflashMpic() {
    return !AskYesNo("Reflash MPIC?", "Reflash MPIC?");
}

const ChipVersionEntry* FindChipVersion(std::span<const ChipVersionEntry> list, ChipId chip_id) {
    const auto entry = std::ranges::find(list, chip_id, &ChipVersionEntry::chip_id);
    return entry == list.end() ? nullptr : &*entry;
}

uint8_t GetChipVersionMajor(std::span<const ChipVersionEntry> list, ChipId chip_id) {
    return static_cast<uint8_t>(VersionOf(list, chip_id) >> 8);
}

uint8_t GetChipVersionMinor(std::span<const ChipVersionEntry> list, ChipId chip_id) {
    return static_cast<uint8_t>(VersionOf(list, chip_id));
}

bool ChipListHasValidEntry(std::span<const ChipVersionEntry> list, ChipId chip_id) {
    return std::ranges::any_of(list, [&](const ChipVersionEntry& entry) {
        return entry.chip_id == chip_id && entry.valid == 1 && entry.version != kNoVersionWord;
    });
}

}  // namespace vyrdax
