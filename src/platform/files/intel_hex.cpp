#include "platform/files/intel_hex.h"

#include <numeric>

#include "platform/files/file_system.h"
#include "platform/text/number_text.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

constexpr uint8_t kDataRecord = 0;
constexpr uint8_t kEndRecord = 1;
constexpr uint8_t kExtendedAddressRecord = 4;

constexpr uint16_t kProgramRegion = 0x0000;
constexpr uint16_t kEepromRegion = 0x00F0;

struct Record {
    uint8_t type = 0;
    uint16_t address = 0;
    std::optional<Bytes> data;  // Nothing when the line holds less than its count promises.
    bool checksum_holds = false;
};

// The bytes of the fields, up to the first that is not hexadecimal.
Bytes FieldBytes(std::string_view line) {
    Bytes bytes;
    for (const std::string& field : SplitString(SpaceHexRecord(line), ' ')) {
        HexStatus status{};
        const Bytes value = HexToBytes(field, status);
        if (status != HexStatus::Ok) break;
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    return bytes;
}

// Nothing for a line that does not even begin like a record.
std::optional<Record> ParseRecord(std::string_view line) {
    const Bytes bytes = FieldBytes(line);
    ByteReader reader(bytes);
    const auto count = reader.U8();
    const auto address = reader.U16Be();
    const auto type = reader.U8();
    if (!type) return std::nullopt;

    Record record{.type = *type, .address = *address};
    if (const auto data = reader.Take(*count)) record.data.emplace(data->begin(), data->end());
    if (reader.U8()) {
        const ByteView summed = ByteView(bytes).first(bytes.size() - reader.Remaining());
        record.checksum_holds = std::accumulate(summed.begin(), summed.end(), 0U) % 256 == 0;
    }
    return record;
}

HexResult ReadRegion(std::string_view path, uint16_t wanted, MutableByteView image) {
    std::fill(image.begin(), image.end(), 0xFF);
    const auto text = ReadWholeTextFile(path);
    if (!text) return HexResult::CannotOpen;

    uint16_t region = wanted;
    for (const std::string& line : SplitString(*text, '\n')) {
        const auto record = ParseRecord(line);
        if (!record) continue;
        if (record->type == kEndRecord) break;
        if (record->type == kExtendedAddressRecord) {
            const auto upper = record->data ? ByteReader(*record->data).U16Be() : std::nullopt;
            if (upper != kProgramRegion && upper != kEepromRegion) return HexResult::BadAddress;
            region = *upper;
        } else if (record->type != kDataRecord) {
            continue;
        }
        if (region != wanted) continue;
        if (!record->data || (wanted == kEepromRegion && !record->checksum_holds))
            return HexResult::BadChecksum;
        if (record->type != kDataRecord) continue;
        if (record->address + record->data->size() > image.size()) return HexResult::BadAddress;
        CopyBytes(*record->data, image.subspan(record->address));
    }
    return HexResult::Ok;
}

}  // namespace

HexResult ReadHexEepromImage(std::string_view path, std::span<uint8_t, 256> image) {
    return ReadRegion(path, kEepromRegion, image);
}

HexResult ReadHexProgramImage(std::string_view path, std::span<uint8_t, 65536> image) {
    return ReadRegion(path, kProgramRegion, image);
}

std::string SpaceHexRecord(std::string_view line) {
    if (line.size() < 3) return {};
    const std::string_view digits = line.substr(1);
    std::string spaced = std::string(digits.substr(0, 2)) + ' ';
    spaced += digits.substr(2, 4);
    for (size_t at = 6; at < digits.size(); at += 2) spaced.append(" ").append(digits.substr(at, 2));
    return spaced;
}

}  // namespace vyrdax
