#include "bootloaders/zeb/multi_image.h"

#include "firmware/images/image_facts.h"

namespace vyrdax {

bool ZebDeviceMultiChipApplicationBootloader::Flash(const ChipUpdateMap& needed, FlashStatusCallback status,
                                                    FlasherFinderMutex* lock) {
    if (!flasher_) flasher_.emplace(Engine().Transport(), &Dialog()).SetValidateImages(true);
    if (!Engine().StartTransportReader()) return false;
    if (uint32_t agent_version = 0; !flasher_->QueryAgentVersion(agent_version)) {
        Engine().StopTransportReader();
        flasher_.reset();
        return CZebDeviceApplicationBootloader::Flash(needed, status, lock);
    }
    if (!EnterAndAuthenticate()) return false;

    const bool updated = UpdateComponents(needed);
    flasher_->EndTransfer();
    SleepFor(5s);
    Engine().StopTransportReader();
    return updated;
}

bool ZebDeviceMultiChipApplicationBootloader::EnterAndAuthenticate() {
    Begin("entering bootloader mode");
    if (!Engine().EnterBootloaderMode()) return Fail("failed to enter bootloader mode");
    SleepFor(500ms);
    if (flasher_->AuthenticateApplication(Facts().model_id)) return true;

    // Some firmwares take the handshake only as a command of the bootloader mode.
    SleepFor(2s);
    return (CheckLink() && ReadInfo("") && Authenticate()) || FinishWithError("failed to authenticate");
}

bool ZebDeviceMultiChipApplicationBootloader::UpdateComponents(const ChipUpdateMap& needed) {
    bool ok = true;
    for (const ChipId id : Facts().firmware_chips) {
        if (!IsChipNeeded(needed, id)) continue;
        for (const ChipVersionEntry& component : Facts().components) {
            if (component.valid == 0 || component.chip_id != id) continue;
            ok &= UpdateComponent({id, component.image_index});
            if (!ok && abort_on_failure_) return false;
        }
    }
    return ok;
}

bool ZebDeviceMultiChipApplicationBootloader::UpdateComponent(ImageSlot slot) {
    const std::string name = GetChipComponentName(slot.chip_id);
    const auto version = ImageVersion(slot.chip_id);
    if (!version) return FinishWithError(name, " failed to get stored firmware information");
    if (!flasher_->SetImageVersion(slot, *version))
        return FinishWithError(name, " failed to validate firmware version");
    if (!SendImage(slot, name)) return false;
    return flasher_->CommitImage(slot) || FinishWithError(name, " failed to finalize update");
}

bool ZebDeviceMultiChipApplicationBootloader::SendImage(ImageSlot slot, const std::string& name) {
    if (const auto archives = Images().find(slot.chip_id); archives != Images().end()) {
        const auto firmware = LoadImageBinaries(archives->second);
        if (!firmware) return FinishWithError(name, " failed to load image binary");
        return flasher_->UpdateImageFromBuffer(slot, name, *firmware);
    }
    const std::string path = GetChipImage(files_, slot.chip_id);
    CQFXDecoder image;
    if (path.empty() || !image.Load(path, /*with_records=*/true))
        return FinishWithError(name, " failed to load binaries");
    return flasher_->UpdateImage(slot, name, image.GetRecords());
}

bool ZebDeviceMultiChipApplicationBootloader::FinishWithError(std::string_view text,
                                                              std::string_view more) const {
    SetStatus(text, more);
    SleepFor(3s);
    return false;
}

}  // namespace vyrdax
