// An application bootloader updates a whole device: it knows the model's chips, how each is reached and
// in which order they are flashed.
#pragma once

#include <optional>
#include <string>

#include "catalogue/chips.h"

namespace vyrdax {

class FlasherFinderMutex;

// Called with a step's text and true as the step starts, and with its outcome as it ends.
using FlashStatusCallback = void (*)(const char* text, bool ok);

class IDravik3GApplicationBootloader {
public:
    virtual ~IDravik3GApplicationBootloader() = default;

    // For a device whose chips are in their bootloaders: flashes those without a valid application and
    // starts them all.
    virtual bool UpdateIfNeeded() = 0;
    // True when the chips are known to have entered their bootloaders.
    virtual bool EnterBootloader() = 0;
    // Updates the chips that `needed` marks. `lock` is the flasher lock that the caller holds; both it and
    // `status` may be null.
    virtual bool Flash(const ChipUpdateMap& needed, FlashStatusCallback status, FlasherFinderMutex* lock) = 0;
    virtual bool Disconnect() = 0;
    // A code of the error catalogue, or 0; reading it clears it.
    virtual uint32_t TakeLastError() { return 0; }

    static bool IsChipNeeded(const ChipUpdateMap& needed, ChipId chip_id) {
        const auto entry = needed.find(chip_id);
        return entry != needed.end() && entry->second;
    }

    // Empty for a chip without an image.
    static std::string GetChipImage(const ChipImagePaths& paths, ChipId chip_id) {
        const auto entry = paths.find(chip_id);
        return entry != paths.end() ? entry->second : std::string();
    }

    // What the driver has learned from the device; it sets these before it calls the operations.
    std::optional<MajorMinor> bootloader_version;
    bool feature_flag = false;
    // The flasher lock that the caller of UpdateIfNeeded holds, or null.
    FlasherFinderMutex* held_lock = nullptr;
};

}  // namespace vyrdax
