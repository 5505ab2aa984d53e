// Writes and signs a firmware bundle. docs/firmware.md has the layout.
#pragma once

#include <string>
#include <string_view>

#include "firmware/bundle/bundle_format.h"
#include "firmware/images/image_table.h"
#include "platform/bytes.h"

namespace vyrdax::tools {

// Throws std::runtime_error for what a bundle cannot hold and for a key that cannot sign.
class BundleBuilder {
public:
    // The id is left out for a version from before bundles had one.
    BundleBuilder(std::string_view version_text, std::string_view id);

    // All the records of one image. `version` is used only for a row with version keys.
    BundleBuilder& AddImage(const ImageRow& row, ByteView image, MajorMinor version = {});
    BundleBuilder& AddRecord(std::string_view key, BundleRecordType type, ByteView payload);

    // The whole file. `private_key` is an RSA key in PEM form.
    Bytes Sign(const std::string& private_key) const;
    ByteView Unsigned() const { return bytes_.View(); }

private:
    void AddText(std::string_view text);

    ByteWriter bytes_;
};

}  // namespace vyrdax::tools
