// The application bootloader of the Talmo2: a main chip, a core, and a CCHIP or a Zynq chip.
#pragma once

#include "bootloaders/applications/chip_map.h"

namespace vyrdax {

class StatusReporter;

class CTalmo2LorritApplicationBootloader final : public ChipMapApplicationBootloader {
public:
    CTalmo2LorritApplicationBootloader(const BootloaderContext& context, ChipImagePaths images);

    // The main chip only.
    bool UpdateIfNeeded() override { return RecoverChip(chip::kTalmo2Mchip); }
    // The version of the main chip's bootloader decides which core the device has, and how and when its Zynq
    // chip is reached.
    bool Flash(const ChipUpdateMap& needed, FlashStatusCallback status, FlasherFinderMutex* lock) override;
    // The main chip, the CCHIP and the older core.
    bool FlashAll();

private:
    CDravikMendoBootLoader& Mchip() const { return *Manager(chip::kTalmo2Mchip).GetBootloader(); }
    // `wrapped` counts for the Zynq chip only.
    void CreateChipManager(std::string_view name, ChipId chip_id, bool wrapped = false);

    bool EnterAndConnect(const StatusReporter& status);
    // Makes the Zynq chip's manager. True when that chip is reached through the running application.
    bool PrepareZchip();
    bool FlashMchip(const StatusReporter& status);
    bool RunMchip(const StatusReporter& status);
};

}  // namespace vyrdax
