#include "firmware/checkers/chip_checkers.h"

#include <algorithm>
#include <array>

#include "firmware/display/notices.h"
#include "firmware/images/image_facts.h"
#include "firmware/images/qfx_decoder.h"
#include "firmware/images/version_texts.h"

namespace vyrdax {
namespace {

using namespace chip;

// Chips whose image versions are reported together; 0 marks an unused place. The first family that holds a
// chip is its own.
constexpr std::array<ChipId, 5> kImageFamilies[] = {
    {kOrlaZchip, kOrlaFfgZchip},
    {kTarn2Zchip, kTarn2Z7010Zchip},
    {kA2bZchip, kA2bRevBZchip},
    {kBrunnelZchip, kBrunnelFfgZchip, kBrunnelUsb, kBrunnelUsbZ7010, kBrunnelUsbZ7007s},
    {kBrunnel2Zchip, kBrunnelUsb, kBrunnelUsbZ7010, kBrunnelUsbZ7007s},
    // These two have no image; they report 0.0.
    {kLegacyCore},
    {kQuarrinCore},
};

ChipVersionEntry EntryOf(ChipId id, MajorMinor version) {
    return MakeChipVersionEntry(id, version.major, version.minor);
}

uint32_t WordOf(MajorMinor version) {
    return EntryOf(0, version).version;
}

ChipVersionEntry BundleEntry(ChipId id) {
    return EntryOf(id, GetBundleChipVersion(id).value_or(MajorMinor{}));
}

}  // namespace

bool CDravik3GChipUpdateChecker::ReadImageVersion() {
    CQFXDecoder decoder;
    if (!decoder.Load(image_path_, false)) return false;
    image_ = decoder.GetVersion();
    return true;
}

bool CDravik3GChipUpdateChecker::NeedsUpdate() {
    if (image_path_.empty()) return true;
    if (!ReadImageVersion()) return false;
    const uint32_t running = WordOf(chip_.running);
    const uint32_t image = WordOf(image_);
    return !chip_.rule(running, image) || running == kNoVersionWord || image == kNoVersionWord;
}

bool CDravik3GChipUpdateChecker::AskUser() const {
    const std::string running = WordOf(chip_.running) == kNoVersionWord
                                    ? "invalid."
                                    : MajorMinorText(chip_.running.major, chip_.running.minor);
    return AskYesNo("Information", "Firmware version in " + chip_.display_name + " is " + running +
                                       "\r\nFirmware update version " +
                                       MajorMinorText(image_.major, image_.minor) +
                                       " is available.\r\nWould you like to update device ?");
}

ChipUpdateMap CDravik3GChipUpdateChecker::CheckForUpdates(bool ask) {
    return {{chip_.id, NeedsUpdate() && (!ask || AskUser())}};
}

ChipVersionMap CDravik3GChipUpdateChecker::GetImageVersions() {
    ReadImageVersion();
    return {{chip_.id, EntryOf(chip_.id, image_)}};
}

ChipUpdateMap FpgaUpdateChecker::CheckForUpdates(bool /*ask*/) {
    return {{chip_.id, !chip_.rule(WordOf(chip_.running), BundleEntry(chip_.id).version)}};
}

ChipVersionMap FpgaUpdateChecker::GetImageVersions() {
    ChipVersionMap versions;
    const auto* family = std::ranges::find_if(kImageFamilies, [&](const auto& chips) {
        return chip_.id != 0 && std::ranges::count(chips, chip_.id) > 0;
    });
    if (family != std::end(kImageFamilies)) {
        for (const ChipId id : *family) {
            if (id != 0) versions[id] = BundleEntry(id);
        }
    } else if (GetBundleChipVersion(chip_.id)) {
        versions[chip_.id] = BundleEntry(chip_.id);
    }
    return versions;
}

}  // namespace vyrdax
