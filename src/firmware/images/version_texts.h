// The versions of the stored images as the texts that hosts are given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/chips.h"
#include "catalogue/device_types.h"

namespace vyrdax {

// "3.10", "1.2.3" or "1.2.3.4": at least two numbers, more when the word's high bytes are in use.
std::string VersionWordToText(const ChipVersionEntry& entry);
std::string MajorMinorText(uint8_t major, uint8_t minor);

// "MCHIP:3.10"; nothing for a chip without an image.
std::optional<std::string> GetChipImageVersionText(ChipId chip_id);
// Appends that to `text`; false when there is none.
bool CopyChipImageVersionText(ChipId chip_id, std::string& text);

// The expansion modules of the Quarrin and Tovel, by slave index. Empty, or nothing, for an unknown one.
std::string_view GetSlaveProcessorName(uint32_t slave_index);
std::optional<std::string> GetSlaveImageVersionsText(uint32_t slave_index);

// The image versions of all the chips of a device type; nothing for a type without firmware.
std::optional<std::string> GetStoredFirmwareInfoText(DeviceType type);

std::string GetLibraryVersionText();

}  // namespace vyrdax
