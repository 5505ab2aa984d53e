// The application bootloaders of the Talmo3 family, the Mendo2 and the DravikConnect. They enter no chip
// bootloader: every image goes through the image-transfer service of the running firmware.
#pragma once

#include <optional>
#include <set>

#include "bootloaders/applications/multi_chip.h"
#include "bootloaders/transfer/image_flasher.h"

namespace vyrdax {

class Talmo3ApplicationBootloader : public MultiChipApplicationBootloader {
public:
    Talmo3ApplicationBootloader(const BootloaderContext& context, ChipImagePaths images);

    // Flashes nothing: a device that does not answer has no service to flash through.
    bool UpdateIfNeeded() final;
    bool EnterBootloader() final;
    // The images belong together, so every chip that the map names is flashed, whatever its entry says, and
    // the system image with them. Only a map that names the Pellmark4-4's main chip is taken as it stands.
    bool Flash(const ChipUpdateMap& needed, FlashStatusCallback status, FlasherFinderMutex* lock) final;

protected:
    struct Family {
        uint8_t model_id;
        ChipId main_chip;  // its update brings that of the system image
        ChipId system_image;
    };

    // Without the chips' managers.
    Talmo3ApplicationBootloader(const BootloaderContext& context, ChipImagePaths images, const Family& family)
        : MultiChipApplicationBootloader(context, std::move(images)), family_(family) {}

    // Whether the device's bootloader can start what the service has written.
    virtual bool IsAgentSupported() const;

private:
    DeviceImageFlasher& Flasher();
    ChipUpdateMap CompleteRequest(ChipUpdateMap request) const;
    bool Transfer(const ChipUpdateMap& request);
    // The chips that were written; nothing when the transfer cannot go on.
    std::optional<std::set<ChipId>> WriteImages(const ChipUpdateMap& request, uint64_t identity);
    bool Commit(const ChipUpdateMap& request, const std::set<ChipId>& written);

    const Family family_;
    std::optional<DeviceImageFlasher> flasher_;
};

class DravikConnectApplicationBootloader final : public Talmo3ApplicationBootloader {
public:
    DravikConnectApplicationBootloader(const BootloaderContext& context, ChipImagePaths images);

private:
    bool IsAgentSupported() const override { return true; }
};

}  // namespace vyrdax
