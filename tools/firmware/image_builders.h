// Builds the two kinds of firmware image that have a structure: QFX images and zip archives.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "firmware/images/qfx_decoder.h"
#include "platform/bytes.h"

namespace vyrdax::tools {

Bytes BuildQfx(const QFXHeader& header, std::span<const QFXRecord> records);

struct ZipItem {
    std::string name;
    Bytes content;
};

// Deflated, and the same bytes every time. Throws std::runtime_error on failure.
Bytes BuildZip(const std::vector<ZipItem>& items);

}  // namespace vyrdax::tools
