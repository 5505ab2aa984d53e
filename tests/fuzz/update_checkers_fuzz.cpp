// What a device reports of itself (its serial text, board, bootloader version and components) through the
// update checkers, with the library's development bundle loaded, and the image lookups of the chips that it
// names. An answer is given only for a chip whose image version the checker gives as well; a device that runs
// exactly the versions that the library holds needs no update of the chips that it reported, and one that
// runs any other version of them needs an update of each.
#include <algorithm>
#include <string>
#include <vector>

#include "firmware/bundle/bundle.h"
#include "firmware/checkers/update_checker.h"
#include "firmware/checkers/version_rules.h"
#include "firmware/images/image_facts.h"
#include "firmware/images/version_texts.h"
#include "firmware/images/wil_versions.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

void LoadBundle() {
    std::string path = VYRDAX_FUZZ_BUNDLE;
    auto status = FirmwareLoaderStatus::UsePath;
    FirmwareLoadDetails details;
    LoadFirmwareBinary(path, status, details);
    if (status != FirmwareLoaderStatus::VersionMismatch) __builtin_trap();  // how a load by path succeeds
}

struct Report {
    std::string serial_text;
    std::vector<ChipVersionEntry> running;
    std::vector<ChipId> firmware_chips;
    CheckedDevice device;
};

// A type of the catalogue by its place, or any code after the last place; then the board id, the
// bootloader version, the serial text behind its length, the model's chips and chosen images behind their
// counts, and the component list of 16-byte entries to the end.
Report Parse(ByteView input) {
    ByteReader reader(input);
    Report report;
    const auto blocks = SerialBlocks();
    const size_t place = reader.U8().value_or(0);
    report.device.type = place < blocks.size() ? blocks[place].type : DeviceType{reader.U32Le().value_or(0)};
    report.device.board_id = reader.U8().value_or(0);
    report.device.bootloader_version = reader.U16Le().value_or(0);
    const auto serial = reader.Take(std::min<size_t>(reader.U8().value_or(0), reader.Remaining()));
    report.serial_text = AsText(serial.value_or(ByteView()));
    for (size_t count = reader.U8().value_or(0); count > 0 && reader.Ok(); --count)
        report.firmware_chips.push_back(reader.U8().value_or(0));
    const auto images = ImageTable();
    for (size_t count = reader.U8().value_or(0); count > 0 && reader.Remaining() >= 2; --count) {
        const ChipId chip = *reader.U8();
        const size_t image = *reader.U8();
        report.device.chosen_images[chip] = image < images.size() ? &images[image] : nullptr;
    }
    while (const auto entry = reader.Record<ChipVersionEntry>()) report.running.push_back(*entry);
    report.device.serial_text = report.serial_text;
    report.device.running = report.running;
    report.device.firmware_chips = report.firmware_chips;
    return report;
}

void LookUpImages(const Report& report) {
    std::vector<ChipId> chips = report.firmware_chips;
    for (const ChipVersionEntry& entry : report.running) {
        chips.push_back(entry.chip_id);
        fuzz::Require(!VersionWordToText(entry).empty());
        if (entry.chip_id == chip::kBmsWil && IsKnownWilVersion(entry.version))
            fuzz::Require(!GetWilNameOfCode(entry.version).empty());
    }
    GetStoredFirmwareInfoText(report.device.type);
    for (const ChipId chip : chips) {
        GetImageFirmwareVersion(chip);
        GetImageFullVersion(chip);
        GetBundleChipVersion(chip);
        GetChipImageVersionText(chip);
        if (const auto entry = GetChipFirmwareVersion(chip))
            fuzz::Require(entry->chip_id == chip && entry->valid == 1);
    }
    for (const auto& [chip, image] : report.device.chosen_images) {
        if (const auto entry = GetChipFirmwareVersion(chip, image))
            fuzz::Require(entry->chip_id == chip && entry->valid == 1);
    }
    const std::vector<ChipVersionEntry> held = GetChipFirmwareVersions(report.firmware_chips);
    for (size_t i = 0; i < held.size(); ++i) {
        fuzz::Require(i == 0 || held[i - 1].chip_id < held[i].chip_id);
        fuzz::Require(GetChipFirmwareVersion(held[i].chip_id) == held[i]);
    }
}

// A version of two parts, neither 0.0 nor 255.255 (a device's marks of none), that differs from the image's:
// the one that the device reported, where it is such a version.
uint32_t OtherVersion(const ChipVersionEntry& reported, uint32_t image) {
    const auto usable = [&](uint32_t version) {
        return version != image && version != 0 && version != kNoVersionWord;
    };
    for (const uint32_t version : {reported.version & 0xFFFF, image ^ 1, image ^ 2}) {
        if (usable(version)) return version;
    }
    return image ^ 3;
}

void Check(Report& report) {
    const std::string folder = GetFirmwareImageFolder().value_or("");
    const auto checker = CreateUpdateChecker(folder, report.device);
    if (!checker) return;
    const ChipUpdateMap answer = checker->CheckForUpdates(/*ask=*/false);
    const ChipVersionMap images = checker->GetImageVersions();
    for (const auto& [chip, entry] : images) fuzz::Require(entry.chip_id == chip);
    // A composite child answers under 0.
    for (const auto& [chip, needed] : answer) fuzz::Require(chip == 0 || images.contains(chip));

    // The same device, running what the library holds for each chip that it reported, and then running
    // something else.
    const std::vector<ChipVersionEntry> reported = report.running;
    const auto rerun = [&](auto version_of) {
        report.running = reported;
        for (ChipVersionEntry& entry : report.running) {
            const auto image = images.find(entry.chip_id);
            if (image == images.end()) continue;
            entry.valid = 1;
            entry.version = version_of(entry, image->second.version);
        }
        report.device.running = report.running;
        auto rerun_checker = CreateUpdateChecker(folder, report.device);
        fuzz::Require(rerun_checker != nullptr && rerun_checker->GetImageVersions() == images);
        return rerun_checker->CheckForUpdates(/*ask=*/false);
    };
    for (const auto& [chip, needed] : rerun([](const ChipVersionEntry&, uint32_t image) { return image; })) {
        const ChipVersionEntry* running = FindChipVersion(report.running, chip);
        if (chip == 0 || running == nullptr) continue;
        // 255.255 marks no version; such an image is always flashed.
        fuzz::Require(!needed || running->version == kNoVersionWord);
    }
    for (const auto& [chip, needed] : rerun(OtherVersion)) {
        const ChipVersionEntry* running = FindChipVersion(report.running, chip);
        if (chip == 0 || running == nullptr) continue;
        // 0.0 is the version of an image that the library could not read.
        fuzz::Require(needed || images.at(chip).version == 0);
    }
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loaded = (vyrdax::LoadBundle(), true);
    (void)loaded;
    vyrdax::Report report = vyrdax::Parse({data, size});
    vyrdax::LookUpImages(report);
    vyrdax::Check(report);
    return 0;
}
