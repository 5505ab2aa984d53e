// The driver's firmware operations: which chips are out of date, and the way through an application
// bootloader and back to a connected device.
//
// Any thread may call. An update runs on the caller's thread and keeps others from opening or closing the
// device meanwhile: a close waits for it, and an update waits for the one before it. UpdateTurns decides
// what an update may still do when a close or another update meets it.
#pragma once

#include <vyrdax/firmware.h>

#include <atomic>
#include <optional>
#include <set>

#include "bootloaders/application_bootloader.h"
#include "driver/update/update_turns.h"
#include "transports/update_line.h"

namespace vyrdax {

class cvyrDravik;
class DevicePort;
class FlasherFinderMutex_Flasher;

enum class VariantResult : uint32_t {
    Failed = DAX_VARIANT_FAILED,
    AlreadyActive = DAX_VARIANT_ALREADY_ACTIVE,
    Switched = DAX_VARIANT_SWITCHED,
    NotOffered = DAX_VARIANT_NOT_OFFERED,
};

class FirmwareUpdater {
public:
    explicit FirmwareUpdater(cvyrDravik& driver);

    // For the updates that start later. Without a progress callback they use the library's own display.
    void SetUpdateDialog(DaxReflashCallback progress) { progress_ = progress; }
    // Stored only: the library's own updates never ask.
    void SetPromptCallback(DaxPromptCallback prompt) { prompt_ = prompt; }
    void SetBuiltinPromptEnabled(bool enabled) { builtin_prompt_ = enabled; }

    // The chips whose firmware differs from the library's images. `refresh` asks the device anew. None, with
    // the last error DeviceInUse, when another thread's work on the connection (an update, an open, a
    // close) keeps it waiting longer than for an answer of the device.
    std::set<ChipId> FirmwareUpdateRequired(bool refresh);
    // The version of the image that the library holds for the device's main chip.
    std::optional<DaxFirmwareInfo> GetDLLFirmwareInfo();

    // Connects if need be, flashes the chips that `chips` marks and connects again, with traffic as it was.
    // An empty `chips` stands for those that are out of date, and an empty `images` for the library's own.
    // `force`, or the option ForceFirmwareUpdate, marks every entry. True also when nothing is marked.
    // A failure is queued and, once a bootloader has been entered, leaves the driver closed; a driver that
    // was closed when it was called is closed again after any failure. It waits for the update of this
    // driver before it, and then for its turn in the machine's line of updates (update_line.h). It fails with
    // BootloaderFailure, touching nothing, when called from an update of this driver on the same thread, when
    // the host asks for a close (ClosePort) before the bootloader is entered, also while it waits for either
    // turn, and when the update ahead in the line outlasts kLongestUpdate; a close after that leaves the
    // driver closed when the flashing ends.
    bool ForceFirmwareUpdate(bool force, ChipUpdateMap chips, const ChipImagePaths& images,
                             FlashStatusCallback status);
    bool UpdateFirmwareIfNeeded(bool force) { return ForceFirmwareUpdate(force, {}, {}, nullptr); }

    // These update the device as ForceFirmwareUpdate does, and are refused in the same cases.
    VariantResult SetFirmwareVariant(uint32_t variant);
    VariantResult SetWBMSVersion(uint32_t wil_release);

    // Called by the host's close as it asks, before it waits for an update under way.
    void NoteHostClose() { turns_.NoteHostClose(); }
    // Called by the host's free before its close: no update may begin after it.
    void NoteHandleEnded() { turns_.NoteHandleEnded(); }
    // For a close from a callback of an update that finds the connection held (UpdateTurns).
    bool HandCloseToUpdate() { return turns_.HandCloseToUpdate(); }
    // How many updates wait for the one before them.
    uint32_t WaitingUpdates() const { return turns_.Waiting(); }

    // For a device that does not answer, as one does that an earlier update left in its bootloader: lets the
    // bootloader complete and start its firmware. The driver is closed afterwards.
    bool Recover();

private:
    ChipUpdateMap CheckChips(bool refresh);
    // The turn of an update, or nothing with the refusal queued.
    std::optional<UpdateTurn> TakeTurn();
    bool RunUpdate(UpdateTurn& turn, bool force, ChipUpdateMap chips, const ChipImagePaths& images,
                   FlashStatusCallback status);
    // Waits for the update's turn in the machine's line, unless the place has it already. While it waits the
    // handle is as busy as in an update, and a close or a free of the host's ends the wait.
    bool AwaitMachineTurn(UpdateLinePlace& place, UpdateTurn& turn);
    // What a wait for the machine asks and reports.
    UpdateLinePlace::Watch WatchOf(UpdateTurn& turn);
    // RunUpdate once the driver is connected.
    bool UpdateConnected(UpdateTurn& turn, UpdateLinePlace& place, bool force, ChipUpdateMap chips,
                         const ChipImagePaths& images, FlashStatusCallback status);
    bool FlashAndReconnect(UpdateTurn& turn, FlasherFinderMutex_Flasher& flashing, const ChipUpdateMap& chips,
                           const ChipImagePaths& images, FlashStatusCallback status);
    VariantResult SwitchVariant(UpdateTurn& turn, DevicePort& port, uint32_t variant, ChipId chip_id);

    cvyrDravik& driver_;
    std::atomic<DaxReflashCallback> progress_ = nullptr;
    std::atomic<DaxPromptCallback> prompt_ = nullptr;
    std::atomic<bool> builtin_prompt_ = true;
    UpdateTurns turns_;
};

}  // namespace vyrdax
