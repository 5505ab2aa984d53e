// Every firmware image that the library can install: its keys in the bundle, its file name and its chips.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>

#include "catalogue/chips.h"

namespace vyrdax {

enum class ImageFormat {
    Qfx,  // header and records; see qfx_decoder.h
    Zip,  // an archive whose first item is the firmware
    Raw,  // sent to the device as it stands
};

// Only a QFX image states its own version. The bundle records that of the others under two more keys.
struct VersionKeys {
    std::string_view major_key;
    std::string_view minor_key;
};

struct ImageRow {
    std::string_view key;
    ImageFormat format;
    std::string_view file_name;   // empty for an image that is reached by key only
    std::array<ChipId, 4> chips;  // the ids of the chips that take it; 0 marks an unused place
    VersionKeys version_keys;

    constexpr bool HasVersionKeys() const { return !version_keys.major_key.empty(); }
};

inline constexpr size_t kImageCount = 81;

// The image that an update gives a chip where the model chooses it by the device, by its firmware variant
// say; any other chip takes the first image of its id.
using ChosenImages = std::map<ChipId, const ImageRow*>;

std::span<const ImageRow, kImageCount> ImageTable();

// Null when there is none. Case matters.
const ImageRow* FindImageByKey(std::string_view key);
const ImageRow* FindImageByFileName(std::string_view file_name);
// Of a chip's several images, the first: the one that gives the chip its version.
const ImageRow* FindImageOfChip(ChipId chip_id);

// Empty for a chip without an image file.
std::string_view GetFirmwareImageFileName(ChipId chip_id);

}  // namespace vyrdax
