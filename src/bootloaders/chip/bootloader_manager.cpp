#include "bootloaders/chip/bootloader_manager.h"

#include "bootloaders/link/device_transport_layer.h"
#include "firmware/images/built_in_images.h"

namespace vyrdax {
namespace {

// After connecting and after flashing.
constexpr Milliseconds kStepPause = 100ms;

template <typename Step>
bool ReportingErrors(const CDravikMendoBootLoader& bootloader, Step step) {
    try {
        return step();
    } catch (const CBootloaderException& error) {
        ReportBootloaderError(bootloader, error);
        return false;
    }
}

void DiscardStatusText(const char* /*text*/, bool /*flag*/) {}

}  // namespace

CDravik3GBootloaderManager::CDravik3GBootloaderManager(std::string display_name,
                                                       std::unique_ptr<CDravikMendoBootLoader> bootloader,
                                                       std::string image_path, IUpdateDialogBox* dialog,
                                                       IBootloaderHost* host)
    : display_name_(std::move(display_name)),
      bootloader_(std::move(bootloader)),
      image_path_(std::move(image_path)),
      dialog_(dialog),
      host_(host) {}

bool CDravik3GBootloaderManager::EnsureConnected() {
    if (bootloader_->IsConnected()) return true;
    try {
        return ConnectAndAuthenticate();
    } catch (const CBootloaderException&) {
        return ConnectAndAuthenticate();
    }
}

// A chip that stayed connected after a failure would pass for authenticated the next time.
bool CDravik3GBootloaderManager::ConnectAndAuthenticate() {
    try {
        if (bootloader_->Connect() && bootloader_->Authenticate()) return true;
    } catch (const CBootloaderException&) {
        Disconnect();
        throw;
    }
    Disconnect();
    return false;
}

bool CDravik3GBootloaderManager::EnterBootloader() {
    // A chip that runs its application does not answer.
    const bool in_bootloader = FalseOnThrow([&] { return EnsureConnected(); });
    Disconnect();
    if (in_bootloader) return true;

    const auto* link = dynamic_cast<const DeviceTransportLayer*>(&bootloader_->GetTransport());
    if (host_ == nullptr || link == nullptr || !link->ReachesApplication()) return false;
    return link->GetDevice() != nullptr && host_->KickIntoBootloader(*link->GetDevice());
}

bool CDravik3GBootloaderManager::ValidateAndRun(bool& needs_flash) {
    needs_flash = false;
    return ReportingErrors(*bootloader_, [&] {
        needs_flash = !bootloader_->ValidateApplication();
        if (needs_flash) return false;
        const bool running = bootloader_->RunApplication();
        SleepFor(1s);
        return running;
    });
}

bool CDravik3GBootloaderManager::UpdateIfNeeded() {
    bool needs_flash = false;
    bool running = EnsureConnected() && ValidateAndRun(needs_flash);
    SleepFor(kStepPause);
    if (!needs_flash) return running;

    running = FirmwareImageExists(image_path_) && FlashImage() && ValidateAndRun(needs_flash);
    if (running) SleepFor(500ms);
    SleepFor(kStepPause);
    return running;
}

bool CDravik3GBootloaderManager::RunFlash(bool validate_and_run, const FlashCallbacks* callbacks) {
    const bool ready = FirmwareImageExists(image_path_) && EnsureConnected();
    SleepFor(kStepPause);
    if (!ready) return false;

    bool invalid = false;
    const bool ok = FlashImage(callbacks) &&
                    (validate_and_run ? ValidateAndRun(invalid) : bootloader_->ValidateApplication());
    SleepFor(kStepPause);
    return ok;
}

bool CDravik3GBootloaderManager::FlashImage(const FlashCallbacks* callbacks) {
    dialog_->Show();
    const bool written =
        ReportingErrors(*bootloader_, [&] { return IsChipWilling(callbacks) && EraseAndWrite(callbacks); });
    dialog_->Close();
    return written;
}

bool CDravik3GBootloaderManager::IsChipWilling(const FlashCallbacks* callbacks) {
    if (!bootloader_->SupportsCompatibilityCheck()) return callbacks == nullptr;
    if (bootloader_->CheckCompatibility()) return true;
    ShowFailure("Software upgrade required to use this hardware", 2s);
    return false;
}

bool CDravik3GBootloaderManager::EraseAndWrite(const FlashCallbacks* callbacks) {
    const FlashCallbacks tell = callbacks != nullptr ? *callbacks : FlashCallbacks{};
    const auto end_step = [&](bool ok, const char* step, const char* shown, const char* told) {
        if (!ok) {
            tell.Text(told, false);
            ShowFailure(shown, 1s);
        }
        tell.Text(step, true);
        return ok;
    };
    const auto end_flashing = [&](bool ok) {
        return end_step(ok, "Flashing...", "Flashing failed...", "Failed Flashing...");
    };

    // Check the image before the erase: a wrong one must not cost the device its firmware.
    const auto image = bootloader_->PrepareImage(image_path_);
    if (!image || !bootloader_->SuitsChip(*image)) return end_flashing(false);

    tell.Text("Erasing...", false);
    dialog_->SetText("Erasing " + display_name_ + "...");
    dialog_->SetProgress(kProgressBusy);
    if (!end_step(bootloader_->Erase(), "Erasing...", "Erase failed...", "Failed Erase...")) return false;

    dialog_->SetText("Sending Firmware to " + display_name_ + "...");
    const auto progress = [&](int32_t percent) { dialog_->SetProgress(percent); };
    progress(0);
    const FlashCallbacks percentages{tell.status, DiscardStatusText};
    return end_flashing(
        bootloader_->WriteImage(*image, progress, callbacks != nullptr ? &percentages : nullptr));
}

void CDravik3GBootloaderManager::ShowFailure(std::string_view text, Milliseconds time) {
    dialog_->SetText(text);
    SleepFor(time);
}

}  // namespace vyrdax
