// Where the library looks for its firmware images, and which version it holds for each chip.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/chips.h"
#include "firmware/images/image_table.h"

namespace vyrdax {

// The text to which an image's file name is appended, without a separator: the built-in-image marker or,
// with the option use_internal_qfxs off, the application's folder.
std::optional<std::string> GetFirmwareImageFolder();
std::optional<std::string> GetApplicationFolderPath();

// The version that the bundle records for a chip whose image does not state its own (0.0 before a load);
// nothing for any other chip.
std::optional<MajorMinor> GetBundleChipVersion(ChipId chip_id);

// Nothing when the library holds no image for the chip.
std::optional<MajorMinor> GetImageFirmwareVersion(ChipId chip_id);
// The four version bytes of a chip's QFX image.
std::optional<std::array<uint8_t, 4>> GetImageFullVersion(ChipId chip_id);
// The version word as the chip itself would report it. The entry's valid byte is 1.
std::optional<ChipVersionEntry> GetChipFirmwareVersion(ChipId chip_id);
// The same for one of the chip's images, which need not be its first.
std::optional<ChipVersionEntry> GetChipFirmwareVersion(ChipId chip_id, const ImageRow* image);
// One entry for each of the chips that has an image, in ascending order of id.
std::vector<ChipVersionEntry> GetChipFirmwareVersions(std::span<const ChipId> chip_ids);

// The loaded bundle's version as four numbers; the library's own stand in for those that are missing.
std::array<uint8_t, 4> GetFirmwareBundleVersionBytes();

const std::vector<ChipVersionEntry>& EmptyComponentVersionList();

}  // namespace vyrdax
