// The base of the application bootloaders that keep a manager for each chip and have a sequence of their own.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "bootloaders/application_bootloader.h"
#include "bootloaders/chip/bootloader_manager.h"

namespace vyrdax {

class ChipMapApplicationBootloader : public IDravik3GApplicationBootloader {
public:
    // In the order of the chip ids, up to the first that fails.
    bool EnterBootloader() final;
    bool Disconnect() final;

    bool FlashNeeded(const ChipUpdateMap& needed) { return Flash(needed, nullptr, nullptr); }
    bool HasImage(ChipId chip_id) const;
    // Null for a chip without one.
    BootloaderManager* FindChipManager(ChipId chip_id) const;

protected:
    ChipMapApplicationBootloader(const BootloaderContext& context, ChipImagePaths images)
        : context_(context), images_(std::move(images)) {}

    const BootloaderContext& Context() const { return context_; }
    std::string ImagePath(ChipId chip_id) const { return GetChipImage(images_, chip_id); }

    // Replaces the chip's manager; null removes it.
    void SetManager(ChipId chip_id, std::unique_ptr<BootloaderManager> manager);
    // For a chip that is known to have one.
    BootloaderManager& Manager(ChipId chip_id) const { return *managers_.at(chip_id); }

    // Starts the application of the connected chip, and gives it time to come up.
    bool RunChip(ChipId chip_id) const;
    // Starts the chip's application, after writing it unless it is valid. Throws nothing.
    bool RecoverChip(ChipId chip_id) const;

private:
    const BootloaderContext context_;
    const ChipImagePaths images_;
    std::map<ChipId, std::unique_ptr<BootloaderManager>> managers_;
};

}  // namespace vyrdax
