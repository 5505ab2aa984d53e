#include "firmware/images/qfx_decoder.h"

#include "firmware/images/built_in_images.h"
#include "firmware/images/image_table.h"

namespace vyrdax {
namespace {

constexpr size_t kVersionByte3At = 8;
constexpr size_t kVersionByte4At = 9;
constexpr size_t kUsualRecordCount = 400;

}  // namespace

std::optional<QFXHeader> ParseQFXHeader(ByteReader& reader) {
    const auto fixed = reader.Record<std::array<uint8_t, 6>>();
    if (!fixed) return std::nullopt;
    const auto [marker, major, minor, target_id, chip_id, count] = *fixed;
    const auto bytes = reader.Take(count);
    if (marker != kQfxMarker || !bytes) return std::nullopt;
    return QFXHeader{{major, minor}, target_id, chip_id, Bytes(bytes->begin(), bytes->end())};
}

std::optional<QFXRecordHeader> ReadQFXRecordHeader(ByteReader& reader) {
    if (reader.U8() != kQfxMarker) return std::nullopt;
    const auto address = reader.U32Le();
    const auto length = reader.U32Le();
    if (!address || !length) return std::nullopt;
    return QFXRecordHeader{*address, *length};
}

CQFXDecoder::CQFXDecoder(std::string_view name) {
    if (!Load(name, false)) throw CQFXDoesNotExist(name);
}

bool CQFXDecoder::Parse(ByteView buffer, bool with_records) {
    if (buffer.data() == nullptr) return false;
    records_.clear();
    ByteReader reader(buffer);
    auto header = ParseQFXHeader(reader);
    if (!header) return false;

    header_ = std::move(*header);
    const Bytes& bytes = header_.header_bytes;
    if (bytes.size() > kVersionByte3At) version_byte_3_ = bytes[kVersionByte3At];
    if (bytes.size() > kVersionByte4At) version_byte_4_ = bytes[kVersionByte4At];
    if (with_records) ParseRecords(reader);
    return true;
}

void CQFXDecoder::ParseRecords(ByteReader& reader) {
    records_.reserve(kUsualRecordCount);
    while (const auto header = ReadQFXRecordHeader(reader)) {
        const auto data = reader.Take(header->length);
        if (!data) break;
        records_.emplace_back(*data, header->address);
    }
}

bool CQFXDecoder::Load(std::string_view path, bool with_records) {
    file_name_ = std::string(path);  // by way of a copy: `path` may view the old name
    const bool on_disk = GetBuiltInImageName(file_name_).empty();
    const auto image = ReadFirmwareImage(file_name_);
    return image && Parse(image->View(), with_records || on_disk);
}

bool CQFXDecoder::LoadForChip(std::string_view folder, ChipId chip_id, bool with_records) {
    return Load(std::string(folder).append(GetFirmwareImageFileName(chip_id)), with_records);
}

bool CQFXDecoder::LoadFile(std::string_view path) {
    const auto image = ReadFirmwareImage(path);
    return image && Parse(image->View(), true);
}

void CQFXDecoder::Reset() {
    Bytes header_bytes = std::move(header_.header_bytes);
    *this = CQFXDecoder();
    header_.header_bytes = std::move(header_bytes);
}

FullFirmwareVersion CQFXDecoder::GetFullVersion() const {
    return {header_.version.major, header_.version.minor, version_byte_3_, version_byte_4_};
}

const std::vector<QFXRecord>& CQFXDecoder::GetRecords() {
    if (records_.empty()) Load(file_name_, true);
    return records_;
}

const std::vector<QFXRecord>& CQFXDecoder::GetRecordsFromBuffer(ByteView buffer, bool with_records) {
    if (records_.empty()) Parse(buffer, with_records);
    return records_;
}

}  // namespace vyrdax
