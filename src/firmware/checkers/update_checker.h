// Tells which chips of a device run firmware that differs from the images that the library holds.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "catalogue/chips.h"
#include "catalogue/device_types.h"
#include "firmware/images/image_table.h"

namespace vyrdax {

// A leaf answers for one chip; a composite merges the answers of its children.
class IDravik3GUpdateChecker {
public:
    virtual ~IDravik3GUpdateChecker() = default;

    // With `ask`, the user may decline the update of a chip.
    virtual ChipUpdateMap CheckForUpdates(bool ask) = 0;
    virtual ChipVersionMap GetImageVersions() = 0;
    // 0 for a composite.
    virtual ChipId GetChipId() const = 0;
};

// What the checkers need to know of an open device. Only read while they are made.
struct CheckedDevice {
    DeviceType type = DeviceType::Unknown;
    std::string_view serial_text;
    std::span<const ChipVersionEntry> running;  // the component versions that the device reported
    std::span<const ChipId> firmware_chips;     // the model's GetFirmwareChipIds
    uint8_t board_id = 0;                       // of the main channel
    uint32_t bootloader_version = 0;            // major << 8 | minor
    ChosenImages chosen_images;                 // the model's GetChosenImages: what an update would flash
};

// Null for a device that has no chip to update. `image_folder` is what GetFirmwareImageFolder gives.
std::unique_ptr<IDravik3GUpdateChecker> CreateUpdateChecker(std::string_view image_folder,
                                                            const CheckedDevice& device);

// The chip whose image an update of a `type` writes to `chip_id`: its own, but for a chip that has no image
// of its own and takes another model's, as the main chip of a Pellmark4-2EL takes the Pellmark4-4's.
ChipId ImageChipOf(DeviceType type, ChipId chip_id);

}  // namespace vyrdax
