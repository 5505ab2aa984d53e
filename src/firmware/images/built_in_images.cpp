#include "firmware/images/built_in_images.h"

#include "firmware/bundle/bundle.h"
#include "firmware/images/image_table.h"
#include "platform/files/file_system.h"
#include "platform/os/files.h"

namespace vyrdax {

std::string_view GetBuiltInImageName(std::string_view path) {
    if (path.find(BuiltInImageMarker) == std::string_view::npos) return {};
    return path.substr(BuiltInImageMarker.size());
}

std::optional<ImageBuffer> GetBuiltInImage(std::string_view name) {
    const ImageRow* row = FindImageByFileName(name);
    if (row == nullptr) return std::nullopt;
    return GetBundleImage(row->key);
}

bool FirmwareImageExists(std::string_view path) {
    return FindImageByFileName(GetBuiltInImageName(path)) != nullptr ||
           os::OpenFile(path, os::FileAccess::Read, os::FileSharing::Any) != nullptr;
}

std::optional<ImageBuffer> ReadFirmwareImage(std::string_view path) {
    // A path with the marker never falls back to the disk, where no signature vouches for the file.
    if (path.find(BuiltInImageMarker) != std::string_view::npos) {
        auto image = GetBuiltInImage(GetBuiltInImageName(path));
        return image && !image->Empty() ? image : std::nullopt;
    }
    auto bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    return ImageBuffer(std::move(*bytes));
}

}  // namespace vyrdax
