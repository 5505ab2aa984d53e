#include "firmware/images/image_facts.h"

#include <algorithm>
#include <set>

#include "firmware/bundle/bundle.h"
#include "firmware/images/built_in_images.h"
#include "firmware/images/image_table.h"
#include "firmware/images/qfx_decoder.h"
#include "firmware/update_options.h"
#include "platform/build_settings.h"
#include "platform/no_destructor.h"
#include "platform/options/settings_ini.h"
#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

std::optional<std::array<uint8_t, 4>> ReadImageFullVersion(const ImageRow& image) {
    if (image.file_name.empty()) return std::nullopt;
    const auto folder = GetFirmwareImageFolder();
    CQFXDecoder decoder;
    if (!folder || !decoder.Load(std::string(*folder).append(image.file_name), false)) return std::nullopt;
    return decoder.GetFullVersion();
}

std::optional<MajorMinor> ReadImageVersion(const ImageRow& image) {
    if (image.HasVersionKeys()) return GetBundleImageVersion(image.key);
    const auto full = ReadImageFullVersion(image);
    if (!full) return std::nullopt;
    return MajorMinor{(*full)[0], (*full)[1]};
}

std::optional<uint32_t> ImageVersionWord(ChipId chip_id, const ImageRow* image) {
    // The one chip that reports a version of three numbers.
    if (chip_id == chip::kPhyEnt11100) {
        const auto full = image != nullptr ? ReadImageFullVersion(*image) : std::nullopt;
        if (!full) return std::nullopt;
        return uint32_t{(*full)[0]} << 16 | uint32_t{(*full)[1]} << 8 | (*full)[2];
    }
    std::optional<MajorMinor> version;
    if (image == FindImageOfChip(chip_id)) {
        version = GetImageFirmwareVersion(chip_id);
    } else if (image != nullptr) {
        version = ReadImageVersion(*image);
    }
    if (!version) return std::nullopt;
    return MakeChipVersionEntry(chip_id, version->major, version->minor).version;
}

}  // namespace

std::optional<std::string> GetFirmwareImageFolder() {
    if (UsesInternalImages()) return std::string(BuiltInImageMarker);
    return GetApplicationFolderPath();
}

std::optional<std::string> GetApplicationFolderPath() {
    // An empty folder would put the images in whichever folder the host happens to run in.
    auto folder = IniReadValue("Ostvane64", "TelvaroExePath");
    if (folder && folder->empty()) return std::nullopt;
    return folder;
}

std::optional<MajorMinor> GetBundleChipVersion(ChipId chip_id) {
    const ImageRow* row = FindImageOfChip(chip_id);
    if (row == nullptr || !row->HasVersionKeys()) return std::nullopt;
    return GetBundleImageVersion(row->key);
}

std::optional<MajorMinor> GetImageFirmwareVersion(ChipId chip_id) {
    // These have no image of their own, yet count as held.
    if (chip_id == chip::kLegacyCore || chip_id == chip::kBmsWil) return MajorMinor{};
    if (const auto recorded = GetBundleChipVersion(chip_id)) return recorded;
    const auto full = GetImageFullVersion(chip_id);
    if (!full) return std::nullopt;
    return MajorMinor{(*full)[0], (*full)[1]};
}

std::optional<std::array<uint8_t, 4>> GetImageFullVersion(ChipId chip_id) {
    const ImageRow* image = FindImageOfChip(chip_id);
    return image != nullptr ? ReadImageFullVersion(*image) : std::nullopt;
}

std::optional<ChipVersionEntry> GetChipFirmwareVersion(ChipId chip_id) {
    return GetChipFirmwareVersion(chip_id, FindImageOfChip(chip_id));
}

std::optional<ChipVersionEntry> GetChipFirmwareVersion(ChipId chip_id, const ImageRow* image) {
    const auto word = ImageVersionWord(chip_id, image);
    if (!word) return std::nullopt;
    return ChipVersionEntry{.valid = 1, .chip_id = chip_id, .version = *word};
}

std::vector<ChipVersionEntry> GetChipFirmwareVersions(std::span<const ChipId> chip_ids) {
    std::vector<ChipVersionEntry> entries;
    for (const ChipId id : std::set<ChipId>(chip_ids.begin(), chip_ids.end())) {
        if (const auto entry = GetChipFirmwareVersion(id)) entries.push_back(*entry);
    }
    return entries;
}

std::array<uint8_t, 4> GetFirmwareBundleVersionBytes() {
    auto numbers = SplitString(GetFirmwareBinaryVersionString(), '.');
    if (numbers.size() == 1) numbers.clear();  // a text without a dot is no version
    std::array<uint8_t, 4> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i < numbers.size() ? StringToInt(numbers[i]) : build::kVersion[i]);
    }
    return bytes;
}

const std::vector<ChipVersionEntry>& EmptyComponentVersionList() {
    static NoDestructor<std::vector<ChipVersionEntry>> empty;
    return *empty;
}

}  // namespace vyrdax
