// Rules that say whether running firmware counts as current, and lookups in a device's list of versions.
#pragma once

#include <cstdint>
#include <span>

#include "catalogue/chips.h"

namespace vyrdax {

// Of two version words: true when the running firmware needs no update.
using VersionComparer = bool (*)(uint32_t running, uint32_t image);

// The rule of every device's checkers: firmware newer than the library's is replaced too.
bool VersionsEqual(uint32_t running, uint32_t image);
bool RunningNotOlder(uint32_t running, uint32_t image);
bool VersionsEqualOrUnset(uint32_t running, uint32_t image);
bool AlwaysCurrent(uint32_t running, uint32_t image);
// False for the first two calls of the process.
bool CurrentFromThirdCall();
// Asks whether to reflash the MPIC; true, for current, unless the answer is Yes.
bool AskReflashMpic();

// The chip's first entry, valid or not; null when it has none.
const ChipVersionEntry* FindChipVersion(std::span<const ChipVersionEntry> list, ChipId chip_id);
// 0 for a chip without an entry.
uint8_t GetChipVersionMajor(std::span<const ChipVersionEntry> list, ChipId chip_id);
uint8_t GetChipVersionMinor(std::span<const ChipVersionEntry> list, ChipId chip_id);
bool ChipListHasValidEntry(std::span<const ChipVersionEntry> list, ChipId chip_id);

}  // namespace vyrdax
