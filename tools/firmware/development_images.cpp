#include "tools/firmware/development_images.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "tools/firmware/image_builders.h"

namespace vyrdax::tools {
namespace {

constexpr size_t kRecordCount = 3;
// No multiple of any transfer's block, so that the last block is a short one.
constexpr size_t kUnstructuredSize = 5000;

enum class Addresses { CountBytes, CountRecords };

struct Target {
    std::string_view key_prefix;
    uint8_t model_id;
    Addresses addresses = Addresses::CountBytes;
    ChipId chip_id = 0;  // the one in the header, where it is not the first of the image's row
};

// The first row that fits an image's key counts.
constexpr Target kTargets[] = {
    {"daxecu12", 8},
    {"tovel", 11},
    {"talmo2_zolvz", 11},
    {"slavetalmo2_zolvz", 11, Addresses::CountBytes, chip::kZolvMchip},
    {"sprett", 11},
    {"pelk44", 12},
    {"talmo2", 18},
    {"ambrel", 21},
    {"pelk41", 24},
    {"pelk42", 24},
    {"zebtarn2", 27},
    {"tessel", 30},
    {"mossel", 31},
    {"talmo3_zchip", 33, Addresses::CountRecords, chip::kTalmo3Zchip},
    {"talmo3", 33, Addresses::CountRecords},
    {"kaz", 33, Addresses::CountRecords},
    {"ottery", 34},
    {"pelk4_ind", 35},
    {"sfp", 36, Addresses::CountRecords},
    {"phy", 36, Addresses::CountRecords},
    {"dunmere", 39},
    {"orla2", 47},
    {"zeb_bms", 48, Addresses::CountBytes, chip::kBmsMchip},
    {"zebtarn3", 49},
    {"dravik_connect", 51, Addresses::CountRecords},
    {"zebtarrow", 60},
};

const Target& TargetOf(const ImageRow& row) {
    for (const Target& target : kTargets) {
        if (row.key.starts_with(target.key_prefix)) return target;
    }
    throw std::runtime_error("no target id is known for " + std::string(row.key));
}

}  // namespace

Bytes DevelopmentFirmware(const ImageRow& row) {
    Bytes firmware(row.format == ImageFormat::Qfx ? kRecordCount * kDevelopmentRecordSize
                                                  : kUnstructuredSize);
    std::mt19937 random(BundleKeyHash(row.key));
    std::ranges::generate(firmware, [&] { return static_cast<uint8_t>(random()); });
    return firmware;
}

QFXHeader DevelopmentHeader(const ImageRow& row, FullFirmwareVersion version) {
    const Target& target = TargetOf(row);
    return {
        .version = {version[0], version[1]},
        .target_id = target.model_id,
        .chip_id = static_cast<uint8_t>(target.chip_id != 0 ? target.chip_id : row.chips[0]),
        .header_bytes = ByteWriter().Fill(8).U8(version[2]).U8(version[3]).Take(),
    };
}

std::vector<QFXRecord> DevelopmentRecords(const ImageRow& row) {
    const Bytes firmware = DevelopmentFirmware(row);
    const size_t step = TargetOf(row).addresses == Addresses::CountRecords ? 1 : kDevelopmentRecordSize;
    std::vector<QFXRecord> records;
    ByteReader reader(firmware);
    while (const auto data = reader.Take(kDevelopmentRecordSize)) {
        records.emplace_back(*data, static_cast<uint32_t>(records.size() * step));
    }
    return records;
}

Bytes DevelopmentImage(const ImageRow& row, FullFirmwareVersion version) {
    if (row.format == ImageFormat::Qfx)
        return BuildQfx(DevelopmentHeader(row, version), DevelopmentRecords(row));
    if (row.format == ImageFormat::Zip) return BuildZip({{"firmware.bin", DevelopmentFirmware(row)}});
    return DevelopmentFirmware(row);
}

void AddDevelopmentImages(BundleBuilder& bundle, FullFirmwareVersion version) {
    for (const ImageRow& row : ImageTable()) {
        bundle.AddImage(row, DevelopmentImage(row, version), {version[0], version[1]});
    }
}

}  // namespace vyrdax::tools
