// The placeholder images of the development bundle: small and well-formed, for simulated devices only.
#pragma once

#include <string_view>
#include <vector>

#include "firmware/images/image_table.h"
#include "firmware/images/qfx_decoder.h"
#include "tools/firmware/bundle_builder.h"

namespace vyrdax::tools {

// Of every image. Only a QFX image has room for the last two numbers.
inline constexpr FullFirmwareVersion kDevelopmentVersion = {4, 20, 7, 1};
inline constexpr size_t kDevelopmentRecordSize = 2048;

// What a chip holds once it has been flashed: different for each image. It is the content of a zip's one
// item, the data of a QFX image's records in order, or a raw image itself.
Bytes DevelopmentFirmware(const ImageRow& row);

// For a QFX row. The target id is the model id of the device that takes the image; the version record is
// all zero. Addresses count records for an image that the running firmware receives, else bytes, from 0.
QFXHeader DevelopmentHeader(const ImageRow& row, FullFirmwareVersion version = kDevelopmentVersion);
std::vector<QFXRecord> DevelopmentRecords(const ImageRow& row);

// The image as the bundle or a file holds it.
Bytes DevelopmentImage(const ImageRow& row, FullFirmwareVersion version = kDevelopmentVersion);

// Adds every image. The first record of a key counts, so an image added earlier takes a placeholder's place.
void AddDevelopmentImages(BundleBuilder& bundle, FullFirmwareVersion version = kDevelopmentVersion);

}  // namespace vyrdax::tools
