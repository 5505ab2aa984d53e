// One update or recovery of a driver's device: all that its application bootloader borrows, and the steps
// around the bootloader's own work.
#pragma once

#include <memory>
#include <optional>

#include "driver/update/bootloader_services.h"
#include "driver/update/update_turns.h"
#include "firmware/display/callback_dialog.h"
#include "firmware/display/update_dialog_box.h"

namespace vyrdax {

class FlasherFinderMutex_Flasher;

// The caller holds the driver's connection lock. The bootloader works over a clone of the driver's transport,
// which the driver keeps afterwards. Each operation returns the reason of a failure.
class UpdateRun {
public:
    // Without `progress`, the library's own display is used. A recovery, which runs within a connect, has no
    // turn.
    UpdateRun(cvyrDravik& driver, DaxReflashCallback progress, UpdateTurn* turn);

    // Closes the driver, unless no bootloader can be made. Fails before it enters the bootloader when the
    // host has asked for a close or the process has begun to end. Only with a turn. The caller holds
    // `flashing` from before and until after the reconnect.
    std::optional<Error> Flash(FlasherFinderMutex_Flasher& flashing, const ChipUpdateMap& chips,
                               const ChipImagePaths& images, FlashStatusCallback status);
    // Waits for the device to start its new firmware, and connects to it unless the host has asked for a
    // close.
    std::optional<Error> Reconnect();
    // Has the bootloader repair and start whatever needs it, and waits for the device to be found again.
    std::optional<Error> Recover();
    // Shows the text with the busy mark.
    void Announce(std::string_view text) const;
    // Shows that the update waits for its turn, and takes the library's own display down again at once: its
    // pauses belong to the steps of an update that runs, and a close must not wait for them here. The
    // library's own display shows no warning of a flash for it.
    void AnnounceWait() const;

private:
    template <typename Work>
    std::optional<Error> WithBootloader(const ChipImagePaths& images, Work&& work);
    std::unique_ptr<IDravik3GApplicationBootloader> MakeBootloader(const ChipImagePaths& images,
                                                                   cvyrdaxDevice& transport);
    bool AwaitDevice() const;
    bool ClosedByHost() const { return turn_ && turn_->ClosedByHost(); }

    cvyrDravik& driver_;
    const std::shared_ptr<DevicePort> port_;
    BootloaderHost host_;
    CDravik3GBootloaderExceptionHandlerHelper exception_sink_;
    const std::unique_ptr<CallbackUpdateDialog> callback_dialog_;
    const UpdateDialog dialog_;
    UpdateTurn* const turn_;
};

}  // namespace vyrdax
