// The application bootloader of the Ambrel: a main chip and an external flash. The library has no bootloader
// for the Bluetooth Low Energy chip, so an update that asks for it fails.
#pragma once

#include "bootloaders/applications/chip_map.h"

namespace vyrdax {

class StatusReporter;

class CAmbrelApplicationBootloader final : public ChipMapApplicationBootloader {
public:
    static constexpr ChipId kBluetoothChip = 59;

    CAmbrelApplicationBootloader(const BootloaderContext& context, ChipImagePaths images);

    // The main chip only.
    bool UpdateIfNeeded() override { return RecoverChip(chip::kAmbrelMchip); }
    // The main chip is written and started whatever became of the others, so that the device stays usable.
    bool Flash(const ChipUpdateMap& needed, FlashStatusCallback status, FlasherFinderMutex* lock) override;
    // The main chip and the external flash.
    bool FlashAll() { return FlashNeeded({{chip::kAmbrelMchip, true}, {chip::kAmbrelExtFlash, true}}); }

private:
    // True when each that is needed has been written.
    bool FlashOtherChips(const ChipUpdateMap& needed, const StatusReporter& status);
    bool FlashAndRunMchip(bool needed, const StatusReporter& status);
};

}  // namespace vyrdax
