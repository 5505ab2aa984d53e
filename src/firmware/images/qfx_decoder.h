// Reads QFX images, the firmware of one chip each. docs/firmware.md has the format.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/chips.h"
#include "platform/bytes.h"

namespace vyrdax {

// Major, minor and two further numbers.
using FullFirmwareVersion = std::array<uint8_t, 4>;

// Opens the header and every record.
inline constexpr uint8_t kQfxMarker = 0xAA;

struct QFXHeader {
    MajorMinor version;
    uint8_t target_id = 0xFF;  // the model that the image is for
    uint8_t chip_id = 0xFF;
    Bytes header_bytes;  // 0 to 7: the chip's version record; 8 and 9: the third and fourth version byte
};

struct QFXRecordHeader {
    uint32_t address = 0;
    uint32_t length = 0;
};

// Nothing when the marker is missing or the bytes end too soon.
std::optional<QFXHeader> ParseQFXHeader(ByteReader& reader);
std::optional<QFXRecordHeader> ReadQFXRecordHeader(ByteReader& reader);

class QFXRecord {
public:
    QFXRecord(ByteView data, uint32_t address) : data_(data.begin(), data.end()), address_(address) {}

    const Bytes& GetData() const { return data_; }
    uint32_t GetAddress() const { return address_; }
    bool operator==(const QFXRecord&) const = default;

private:
    Bytes data_;
    uint32_t address_;
};

class CQFXDoesNotExist : public std::runtime_error {
public:
    explicit CQFXDoesNotExist(std::string_view name)
        : std::runtime_error(std::string(name) + " does not exist") {}
};

// For one thread at a time. Paths are UTF-8 and may name built-in images (built_in_images.h).
class CQFXDecoder {
public:
    CQFXDecoder() = default;
    // Loads without records; throws CQFXDoesNotExist when that fails.
    explicit CQFXDecoder(std::string_view name);

    // True when there is an image header. A record that is cut off ends the list; those before it stand.
    bool Parse(ByteView buffer, bool with_records);
    bool ParseImage(ByteView buffer, bool with_records) { return Parse(buffer, with_records); }

    // The records of a file on disk are always read.
    bool Load(std::string_view path, bool with_records);
    // The chip's file name follows `folder` without a separator.
    bool LoadForChip(std::string_view folder, ChipId chip_id, bool with_records);
    // Reads the records too, and leaves the stored file name alone.
    bool LoadFile(std::string_view path);
    // Forgets everything but the header bytes.
    void Reset();

    MajorMinor GetVersion() const { return header_.version; }
    FullFirmwareVersion GetFullVersion() const;
    uint8_t GetTargetId() const { return header_.target_id; }
    uint8_t GetChipId() const { return header_.chip_id; }
    const Bytes& GetHeaderBytes() const { return header_.header_bytes; }

    // Each reads the records first when there are none yet.
    const std::vector<QFXRecord>& GetRecords();
    const std::vector<QFXRecord>& GetRecordsFromBuffer(ByteView buffer, bool with_records);

private:
    void ParseRecords(ByteReader& reader);

    QFXHeader header_;
    uint8_t version_byte_3_ = 0;
    uint8_t version_byte_4_ = 0;
    std::vector<QFXRecord> records_;
    std::string file_name_;
};

}  // namespace vyrdax
