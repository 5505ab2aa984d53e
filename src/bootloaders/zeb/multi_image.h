// The application bootloader of the ZebBrunnel models, whose processors, SFP modules and PHYs each have
// images of their own. It sends them through the image-transfer service or, to a firmware without one, sends
// the one image that the bootloader mode takes.
#pragma once

#include "bootloaders/transfer/image_flasher.h"
#include "bootloaders/zeb/zeb_bootloader.h"

namespace vyrdax {

class ZebDeviceMultiChipApplicationBootloader final : public CZebDeviceApplicationBootloader {
public:
    // `files` has the QFX images of the chips for which the model has no archive. Without `abort_on_failure`,
    // the images after a failed one are still tried.
    ZebDeviceMultiChipApplicationBootloader(const BootloaderContext& context, ZebModel model,
                                            ChipImagePaths files, bool abort_on_failure)
        : CZebDeviceApplicationBootloader(context, std::move(model)),
          files_(std::move(files)),
          abort_on_failure_(abort_on_failure) {}

    // Updates every present component of each chip that the map marks.
    bool Flash(const ChipUpdateMap& needed, FlashStatusCallback status, FlasherFinderMutex* lock) override;

private:
    bool EnterAndAuthenticate();
    bool UpdateComponents(const ChipUpdateMap& needed);
    bool UpdateComponent(ImageSlot slot);
    bool SendImage(ImageSlot slot, const std::string& name);
    // Leaves the text time to be read, and returns false.
    bool FinishWithError(std::string_view text, std::string_view more = {}) const;

    const ChipImagePaths files_;
    const bool abort_on_failure_;
    std::optional<DeviceImageFlasher> flasher_;
};

}  // namespace vyrdax
