// The FPGAs of a Quarrin or Tovel and of its expansion modules, each with its flasher and its image.
#pragma once

#include <memory>
#include <string>

#include "bootloaders/bootloader_context.h"
#include "bootloaders/fpga/zolv_flasher.h"

namespace vyrdax {

// The file name of an image tells its kind: ".zip" is an ACE image, which is stored, and ".bit" a bit image,
// which runs until the next restart.
class QuarrinFpgas {
public:
    QuarrinFpgas(const BootloaderContext& context, ChipImagePaths images);

    ChipId CoreChip() const { return core_chip_; }
    bool IsCoreBitImage() const;

    // Has the device's FPGA run the image through which the chips are updated. A Quarrin has none.
    bool LoadCoreLoader();
    // Back to the stored core.
    bool Restart() { return core_->IoControl(); }

    // By the kind of its image.
    bool FlashCore();
    bool FlashCoreFromBundle();
    bool FlashCoreFromBitFile();
    // The analog or the FlexRay module, from an ACE image.
    bool FlashModule(ChipId chip_id);

private:
    std::string ImagePath(ChipId chip_id) const;

    const ChipImagePaths images_;
    const ChipId core_chip_;
    const std::unique_ptr<IFpgaBootloader> core_;
    FpgaBootloaderZolv analog_;
    FpgaBootloaderZolv flexray_;
};

}  // namespace vyrdax
