#include "driver/update/update_run.h"

#include "discovery/find_devices.h"
#include "firmware/images/image_facts.h"
#include "transports/flasher_finder_mutex.h"

namespace vyrdax {
namespace {

constexpr Milliseconds kBootloaderStartTime = 4s;
constexpr Milliseconds kReturnTimeout = 30s;
constexpr Milliseconds kRetryInterval = 100ms;

// The device erases an image of any size on one request.
constexpr uint16_t kUnlimitedEraseFeature = 0;

}  // namespace

UpdateRun::UpdateRun(cvyrDravik& driver, DaxReflashCallback progress, UpdateTurn* turn)
    : driver_(driver),
      port_(driver.GetDevicePort()),
      exception_sink_(driver),
      callback_dialog_(progress ? std::make_unique<CallbackUpdateDialog>(progress, /*changes_only=*/true)
                                : nullptr),
      dialog_(callback_dialog_.get()),
      turn_(turn) {}

std::optional<Error> UpdateRun::Flash(FlasherFinderMutex_Flasher& flashing, const ChipUpdateMap& chips,
                                      const ChipImagePaths& images, FlashStatusCallback status) {
    return WithBootloader(images, [&](IDravik3GApplicationBootloader& bootloader) -> std::optional<Error> {
        // The last moment at which a close, or the end of the process, can spare the device its update.
        if (!turn_->Commit()) return Error::BootloaderFailure;
        if (bootloader.EnterBootloader()) SleepFor(kBootloaderStartTime);
        Announce("Entering bootloader...");
        // A search of this thread's, which the lock lets pass.
        if (!AwaitDevice()) return Error::ConnectFailed;
        if (!bootloader.Flash(chips, status, &flashing)) return Error::BootloaderFailure;
        return std::nullopt;
    });
}

std::optional<Error> UpdateRun::Reconnect() {
    // A device that its host has closed stays closed, also when the close came from the progress callback.
    if (ClosedByHost()) return std::nullopt;
    Announce("Reconnecting to device...");
    std::optional<Error> error;
    PollUntil(kReturnTimeout, kRetryInterval, [&] {
        if (ClosedByHost()) {
            error.reset();
            return true;
        }
        error = driver_.TryConnect();
        return !error;
    });
    return error;
}

std::optional<Error> UpdateRun::Recover() {
    const auto error =
        WithBootloader({}, [](IDravik3GApplicationBootloader& bootloader) -> std::optional<Error> {
            // No waiting here: the device may be silent because it is the one that the lock's holder is
            // flashing.
            FlasherFinderMutex_Flasher lock;
            if (!lock.Lock()) return Error::BootloaderFailure;
            bootloader.held_lock = &lock;
            const bool repaired = bootloader.UpdateIfNeeded();
            bootloader.held_lock = nullptr;
            return repaired ? std::nullopt : std::optional(Error::BootloaderFailure);
        });
    if (!error && !AwaitDevice()) return Error::ConnectFailed;
    return error;
}

template <typename Work>
std::optional<Error> UpdateRun::WithBootloader(const ChipImagePaths& images, Work&& work) {
    auto transport = driver_.CloneTransport();
    if (!transport || !port_) return Error::ConnectFailed;
    auto bootloader = MakeBootloader(images, *transport);
    if (!bootloader) return Error::FirmwareOutOfDate;

    driver_.CloseDevice();
    std::optional<Error> error;
    try {
        error = work(*bootloader);
    } catch (const CBootloaderException&) {
        error = Error::BootloaderFailure;
    }
    bootloader.reset();
    transport->Close();
    driver_.AdoptTransport(std::move(transport));
    return error;
}

std::unique_ptr<IDravik3GApplicationBootloader> UpdateRun::MakeBootloader(const ChipImagePaths& images,
                                                                          cvyrdaxDevice& transport) {
    // Where the device lists no components, this makes the port's list from its chips.
    driver_.Info().GetComponentVersions(/*refresh=*/false);

    const BootloaderContext context{transport, host_, &exception_sink_, &*dialog_};
    std::unique_ptr<IDravik3GApplicationBootloader> bootloader;
    if (!images.empty()) {
        bootloader = port_->NewApplicationBootloader(images, context);
    } else if (const auto folder = GetFirmwareImageFolder()) {
        bootloader = port_->CreateApplicationBootloader(*folder, context);
    }
    if (!bootloader) return nullptr;

    bootloader->bootloader_version =
        driver_.Info().GetHardwareVersionInfo().value_or(HardwareVersionInfo{}).bootloader;
    bootloader->feature_flag = port_->IsFeatureSupported(kUnlimitedEraseFeature);
    return bootloader;
}

bool UpdateRun::AwaitDevice() const {
    return PollUntil(kReturnTimeout, kRetryInterval,
                     [&] { return FindSameDevice(port_->GetDeviceRecord()).has_value(); });
}

void UpdateRun::Announce(std::string_view text) const {
    dialog_->Show();
    // The host is told the text with the busy mark, not first with the percentage that stood before it.
    if (callback_dialog_) {
        callback_dialog_->SetTextAndProgress(text, kProgressBusy);
        return;
    }
    dialog_->SetText(text);
    dialog_->SetProgress(kProgressBusy);
}

void UpdateRun::AnnounceWait() const {
    constexpr std::string_view kText = "Waiting for another update to end...";
    // The library's own display shows it without the warning of a flash; a host's callback is told in one
    // call, as of every step.
    if (!callback_dialog_) return dialog_.ShowWait(kText);
    Announce(kText);
    dialog_.CloseAtOnce();
}

}  // namespace vyrdax
