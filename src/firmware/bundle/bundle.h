// The process's firmware bundle: loading it, and the images and versions that it brought.
// Any thread may call any of these at any time. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "catalogue/chips.h"
#include "firmware/bundle/load_status.h"
#include "firmware/images/image_buffer.h"

namespace vyrdax {

// With `status` UsePath, `text` is the file to load. Otherwise it is the expected version, and the file
// is "fw.<text>.bin" or else "fw.bin" in the program's folder.
//
// `text` becomes the bundle's version text as soon as that has been read. A path never equals a version,
// so a good bundle loaded by path ends with VersionMismatch. True only for the status Ok.
//
// Images take effect only when the signature verifies (Ok, VersionMismatch, MissingData). What a bundle
// does not carry stays as an earlier one left it.
bool LoadFirmwareBinary(std::string& text, FirmwareLoaderStatus& status, FirmwareLoadDetails& details);

// Frees all that was loaded. The library calls this last of all when it is unloaded.
void UnloadFirmwareBinary();

// Frees the images, their sizes and their versions, and keeps the version text that a load read last.
void UnloadFirmwareImages();

// The version text that a load read last, also when that load then failed; empty before any.
std::string GetFirmwareBinaryVersionString();

// By the image's key (image_table.h). Empty, and 0.0, for what no bundle carried.
ImageBuffer GetBundleImage(std::string_view key);
MajorMinor GetBundleImageVersion(std::string_view key);

}  // namespace vyrdax
