// Reads a zip archive from a file or from memory. Nothing that the archive states is trusted: sizes are
// bounded, checksums are verified and names cannot lead out of the target folder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace vyrdax {

class ZipArchive {
public:
    static constexpr size_t kMaxUnpackedSize = INT32_MAX;

    struct Entry {
        std::string name;
        uint64_t size = 0;  // Unpacked, as the archive states it.
    };

    // Null when it is no archive. The bytes are borrowed and must outlive the result.
    static std::unique_ptr<ZipArchive> OpenMemory(ByteView bytes);
    static std::unique_ptr<ZipArchive> OpenFile(std::string_view path);
    virtual ~ZipArchive() = default;

    virtual const std::vector<Entry>& Entries() const = 0;

    // Nothing when the entry does not exist, is encrypted or larger than `max_size`, or does not unpack
    // to its stated size and checksum.
    virtual std::optional<Bytes> Read(size_t index, size_t max_size) = 0;
    std::optional<Bytes> Read(size_t index) { return Read(index, kMaxUnpackedSize); }

    // Extracts every entry that it can, `max_total_size` bytes at most. False when any is refused or fails.
    bool ExtractTo(std::string_view folder, size_t max_total_size = kMaxUnpackedSize);
};

}  // namespace vyrdax
