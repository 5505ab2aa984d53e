// The driver's firmware operations: which chips are out of date, and the way through an application
// bootloader and back to a connected device.
//
// Any thread may call. An update runs on the caller's thread and keeps others from opening or closing the
// device meanwhile: a close waits for it, and an update waits for the one before it.
#pragma once

#include <vyrdax/firmware.h>

#include <atomic>
#include <optional>
#include <set>

#include "bootloaders/application_bootloader.h"

namespace vyrdax {

class cvyrDravik;
class DevicePort;

enum class VariantResult : uint32_t {
    Failed = DAX_VARIANT_FAILED,
    AlreadyActive = DAX_VARIANT_ALREADY_ACTIVE,
    Switched = DAX_VARIANT_SWITCHED,
    NotOffered = DAX_VARIANT_NOT_OFFERED,
};

class FirmwareUpdater {
public:
    explicit FirmwareUpdater(cvyrDravik& driver) : driver_(driver) {}

    // For the updates that start later. Without a progress callback they use the library's own display.
    void SetUpdateDialog(DaxReflashCallback progress) { progress_ = progress; }
    // Stored only: the library's own updates never ask.
    void SetPromptCallback(DaxPromptCallback prompt) { prompt_ = prompt; }
    void SetBuiltinPromptEnabled(bool enabled) { builtin_prompt_ = enabled; }

    // The chips whose firmware differs from the library's images. `refresh` asks the device anew. None when
    // an update of this driver, on another thread, keeps it waiting longer than for an answer of the device.
    std::set<ChipId> FirmwareUpdateRequired(bool refresh);
    // The version of the image that the library holds for the device's main chip.
    std::optional<DaxFirmwareInfo> GetDLLFirmwareInfo();

    // Connects if need be, flashes the chips that `chips` marks and connects again, with traffic as it was.
    // An empty `chips` stands for those that are out of date, and an empty `images` for the library's own.
    // `force`, or the option ForceFirmwareUpdate, marks every entry. True also when nothing is marked.
    // A failure is queued and, once a bootloader has been entered, leaves the driver closed. A close of the
    // host's (ClosePort) during the update leaves it closed too, and the update then ends after flashing.
    bool ForceFirmwareUpdate(bool force, ChipUpdateMap chips, const ChipImagePaths& images,
                             FlashStatusCallback status);
    bool UpdateFirmwareIfNeeded(bool force) { return ForceFirmwareUpdate(force, {}, {}, nullptr); }

    VariantResult SetFirmwareVariant(uint32_t variant);
    VariantResult SetWBMSVersion(uint32_t wil_release);

    // For a device that does not answer, as one does that an earlier update left in its bootloader: lets the
    // bootloader complete and start its firmware. The driver is closed afterwards.
    bool Recover();

private:
    ChipUpdateMap CheckChips(bool refresh);
    bool FlashAndReconnect(const ChipUpdateMap& chips, const ChipImagePaths& images,
                           FlashStatusCallback status);
    VariantResult SwitchVariant(DevicePort& port, uint32_t variant, ChipId chip_id);

    cvyrDravik& driver_;
    std::atomic<DaxReflashCallback> progress_ = nullptr;
    std::atomic<DaxPromptCallback> prompt_ = nullptr;
    std::atomic<bool> builtin_prompt_ = true;
};

}  // namespace vyrdax
