// Image paths. One that starts with the marker names an image of the bundle, any other a file on disk.
#pragma once

#include <optional>
#include <string_view>

#include "firmware/images/image_buffer.h"

namespace vyrdax {

// Stands where a folder would; the file name follows without a separator.
inline constexpr std::string_view BuiltInImageMarker = "vyr57527271975798765797922047746623848569394851643";

// The part of `path` after the marker; empty for a path without it.
std::string_view GetBuiltInImageName(std::string_view path);

// Nothing for a name that is not built in; an empty buffer for one that the bundle did not carry.
std::optional<ImageBuffer> GetBuiltInImage(std::string_view name);

// A built-in name counts as existing whether or not the bundle carried it.
bool FirmwareImageExists(std::string_view path);

// The whole image behind a path of either kind. Nothing when the bundle did not carry it or the file
// cannot be read; an empty file gives an empty buffer.
std::optional<ImageBuffer> ReadFirmwareImage(std::string_view path);

}  // namespace vyrdax
