// A manager runs the update of one chip: enter the bootloader, connect, erase, write, validate, run.
#pragma once

#include <memory>
#include <string>

#include "bootloaders/bootloader_context.h"
#include "bootloaders/chip/mendo_bootloader.h"
#include "firmware/display/update_dialog_box.h"

namespace vyrdax {

// For one thread at a time.
class BootloaderManager {
public:
    virtual ~BootloaderManager() = default;

    // Starts the chip's application, after writing the image when the chip holds no valid one.
    virtual bool UpdateIfNeeded() = 0;
    // Writes the image and has the chip validate it; with `validate_and_run`, also starts it.
    virtual bool Flash(bool validate_and_run) = 0;
    virtual bool Disconnect() = 0;
    // True when the chip runs its bootloader, or has just been asked to. Leaves it disconnected.
    virtual bool EnterBootloader() = 0;
    virtual bool ValidateAndRun(bool& needs_flash) = 0;
    // Null for a part that is written without a chip bootloader.
    virtual CDravikMendoBootLoader* GetBootloader() const = 0;
};

// An error while erasing or writing goes to the bootloader's sink and gives false. A CBootloaderException of
// connecting, or of the validation that ends Flash(false), reaches the caller.
class CDravik3GBootloaderManager final : public BootloaderManager {
public:
    // `dialog` and `host` are borrowed. Without a dialog the manager shows its own; without a host,
    // EnterBootloader only looks whether the chip runs its bootloader.
    CDravik3GBootloaderManager(std::string display_name, std::unique_ptr<CDravikMendoBootLoader> bootloader,
                               std::string image_path, IUpdateDialogBox* dialog,
                               IBootloaderHost* host = nullptr);

    bool UpdateIfNeeded() override;
    bool Flash(bool validate_and_run) override { return RunFlash(validate_and_run, nullptr); }
    // Only for a chip that has the compatibility check: any other is left alone, and the result is false.
    bool FlashWithCallbacks(bool validate_and_run, const FlashCallbacks& callbacks) {
        return RunFlash(validate_and_run, &callbacks);
    }
    bool Disconnect() override { return bootloader_->Disconnect(); }
    bool EnterBootloader() override;
    bool ValidateAndRun(bool& needs_flash) override;
    CDravikMendoBootLoader* GetBootloader() const override { return bootloader_.get(); }

    // Connects and authenticates, unless there is a connection. A failure leaves none.
    bool EnsureConnected();
    // Erases and writes the connected chip, with the dialog shown. `callbacks` may be null.
    bool FlashImage(const FlashCallbacks* callbacks = nullptr);
    bool FlashImageWithCallbacks(const FlashCallbacks& callbacks) { return FlashImage(&callbacks); }

private:
    bool ConnectAndAuthenticate();
    bool RunFlash(bool validate_and_run, const FlashCallbacks* callbacks);
    bool IsChipWilling(const FlashCallbacks* callbacks);
    bool EraseAndWrite(const FlashCallbacks* callbacks);
    void ShowFailure(std::string_view text, Milliseconds time);

    const std::string display_name_;
    const std::unique_ptr<CDravikMendoBootLoader> bootloader_;
    const std::string image_path_;
    const UpdateDialog dialog_;
    IBootloaderHost* const host_;
};

// The manager of a chip on the context's device. `name` is followed by the device's description.
template <typename Bootloader = CDravikMendoBootLoader>
std::unique_ptr<CDravik3GBootloaderManager> MakeChipManager(
    const BootloaderContext& context, std::string_view name, ChipId chip_id,
    std::unique_ptr<CDravikMendoBootLoader::Transport> transport, std::string image_path) {
    return std::make_unique<CDravik3GBootloaderManager>(
        std::string(name) + context.transport.GetDescription(),
        std::make_unique<Bootloader>(std::move(transport), context.exception_sink, chip_id),
        std::move(image_path), context.dialog, &context.host);
}

}  // namespace vyrdax
