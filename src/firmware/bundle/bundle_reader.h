// Reads and verifies one bundle, front to back, without touching what the process has loaded.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "firmware/bundle/bundle_trust.h"
#include "firmware/bundle/load_status.h"
#include "firmware/images/image_buffer.h"

namespace vyrdax {

class BundleSource {
public:
    virtual ~BundleSource() = default;

    virtual uint64_t Remaining() const = 0;
    // True when all of `bytes` was filled.
    virtual bool ReadExact(MutableByteView bytes) = 0;
};

// The values of a bundle's records, by the hash of their keys.
struct BundleCells {
    std::map<uint32_t, ImageBuffer> arrays;
    std::map<uint32_t, uint32_t> sizes;
    std::map<uint32_t, uint8_t> versions;
};

struct BundleReading {
    FirmwareLoaderStatus status = FirmwareLoaderStatus::Ok;
    FirmwareLoadDetails details;
    std::optional<std::string> version_text;
    BundleCells cells;  // empty unless the signature verified
};

BundleReading ReadBundle(BundleSource& source, std::string_view expected_version, const BundleTrust& trust);

}  // namespace vyrdax
