#include "driver/update/firmware_updater.h"

#include <algorithm>

#include "driver/dravik.h"
#include "driver/update/update_run.h"
#include "firmware/checkers/update_checker.h"
#include "firmware/display/update_callbacks.h"
#include "firmware/images/image_facts.h"
#include "firmware/images/wil_versions.h"
#include "firmware/update_options.h"
#include "platform/text/serial_number.h"
#include "transports/flasher_finder_mutex.h"
#include "transports/update_line.h"

namespace vyrdax {

FirmwareUpdater::FirmwareUpdater(cvyrDravik& driver)
    : driver_(driver), turns_([this] { driver_.CloseAsTheHost(); }) {}

ChipUpdateMap FirmwareUpdater::CheckChips(bool refresh) {
    DeviceInfo& info = driver_.Info();
    const auto port = driver_.GetDevicePort();
    const auto folder = GetFirmwareImageFolder();
    // A device that has never answered has no versions to compare.
    const auto hardware = info.GetHardwareVersionInfo();
    if (!port || !folder || !hardware) return {};

    const std::string serial_text = SerialNumberToString(port->GetSerialNumber());
    const std::vector<ChipVersionEntry> running = info.GetComponentVersions(refresh);
    const auto [major, minor] = hardware->bootloader;
    const auto checker = CreateUpdateChecker(*folder, {.type = port->GetDeviceType(),
                                                       .serial_text = serial_text,
                                                       .running = running,
                                                       .firmware_chips = port->GetFirmwareChipIds(),
                                                       .board_id = info.GetChannelBoardId(kMainChannel),
                                                       .bootloader_version = uint32_t{major} << 8 | minor,
                                                       .chosen_images = port->GetChosenImages()});
    return checker ? checker->CheckForUpdates(/*ask=*/false) : ChipUpdateMap();
}

std::set<ChipId> FirmwareUpdater::FirmwareUpdateRequired(bool refresh) {
    // An update may hold the lock for minutes: wait no longer than for an answer of the device.
    const auto lock = driver_.TryLockConnection(RequestOptions{}.timeout);
    if (!lock) {
        // Else nothing would tell this from an answer of "none".
        driver_.SetLastAPIError(Error::DeviceInUse);
        return {};
    }
    std::set<ChipId> out_of_date;
    for (const auto& [id, needed] : CheckChips(refresh && driver_.IsConnected())) {
        if (needed) out_of_date.insert(id);
    }
    return out_of_date;
}

std::optional<DaxFirmwareInfo> FirmwareUpdater::GetDLLFirmwareInfo() {
    const auto port = driver_.GetDevicePort();
    if (!port) return std::nullopt;

    // A model lists its main chip first, in each of the forms in which it was built.
    const std::vector<ChipVersionEntry> running = driver_.Info().GetComponentVersions(/*refresh=*/false);
    for (const ChipId id : port->GetFirmwareChipIds()) {
        if (std::ranges::count(running, id, &ChipVersionEntry::chip_id) == 0) continue;
        if (const auto version = GetImageFirmwareVersion(ImageChipOf(port->GetDeviceType(), id))) {
            return DaxFirmwareInfo{.kind = DAX_FIRMWARE_INFO_KIND,
                                   .applicationMajor = version->major,
                                   .applicationMinor = version->minor};
        }
    }
    return std::nullopt;
}

std::optional<UpdateTurn> FirmwareUpdater::TakeTurn() {
    // Before the turn, which may be held by an update that waits for the one that called the callback.
    auto turn = InUpdateCallback() ? std::nullopt : turns_.Take();
    if (!turn) driver_.Fail(Error::BootloaderFailure);
    return turn;
}

bool FirmwareUpdater::ForceFirmwareUpdate(bool force, ChipUpdateMap chips, const ChipImagePaths& images,
                                          FlashStatusCallback status) {
    auto turn = TakeTurn();
    return turn && RunUpdate(*turn, force, std::move(chips), images, status);
}

bool FirmwareUpdater::RunUpdate(UpdateTurn& turn, bool force, ChipUpdateMap chips,
                                const ChipImagePaths& images, FlashStatusCallback status) {
    const auto lock = driver_.LockConnection();
    // Also a close that came while this waited for an open or a close on another thread.
    if (turn.ClosedByHost()) return driver_.Fail(Error::BootloaderFailure);
    UpdateLinePlace place;
    const bool was_closed = !driver_.IsConnected();
    // A closed device is opened in its turn: its search would find nothing while another update flashes.
    if (was_closed && (!AwaitMachineTurn(place, turn) || !driver_.OpenDevice())) return false;
    if (UpdateConnected(turn, place, force, std::move(chips), images, status)) return true;
    // A device that its host had closed is not left open by an update that fails, at whatever step.
    if (was_closed && driver_.IsConnected()) driver_.CloseDevice();
    return false;
}

UpdateLinePlace::Watch FirmwareUpdater::WatchOf(UpdateTurn& turn) {
    return {.ended = [turn = &turn] { return turn->ClosedByHost(); },
            .waiting =
                [this, turn = &turn] {
                    // Once, also when the update waits in the line and then at the flashers' hold.
                    if (turn->FirstWaitReport()) UpdateRun(driver_, progress_, turn).AnnounceWait();
                }};
}

bool FirmwareUpdater::AwaitMachineTurn(UpdateLinePlace& place, UpdateTurn& turn) {
    const auto waited = place.AwaitTurn(WatchOf(turn));
    return waited == UpdateLinePlace::Result::Turn || waited == UpdateLinePlace::Result::Unordered ||
           driver_.Fail(Error::BootloaderFailure);
}

bool FirmwareUpdater::UpdateConnected(UpdateTurn& turn, UpdateLinePlace& place, bool force,
                                      ChipUpdateMap chips, const ChipImagePaths& images,
                                      FlashStatusCallback status) {
    if (chips.empty()) chips = CheckChips(/*refresh=*/false);
    if (force || GetFirmwareUpdateOptions().force) {
        for (auto& [id, needed] : chips) needed = true;
    }
    if (std::ranges::none_of(chips, &ChipUpdateMap::value_type::second)) return true;

    // The turn on the machine comes first, unless the open took it: an update of another device, in this
    // process or another, runs to its end before this one asks anything of its device.
    if (!AwaitMachineTurn(place, turn)) return false;
    // Held from before the device is asked to enter its bootloader until it runs with traffic as before, so
    // that no search or open of another thread or process meets it on the way. The line gives the order, and
    // this lock the exclusion: an update whose turn has come, or that the line left out, waits here for an
    // update that holds it, as long as in the line, and a close ends the wait. A failure touches nothing.
    // Given back before the place, so that the next in line finds it free.
    FlasherFinderMutex_Flasher flashing;
    const auto watch = WatchOf(turn);
    if (flashing.Await(watch.ended, watch.waiting) != FlasherFinderMutex::Entry::Entered)
        return driver_.Fail(Error::BootloaderFailure);
    const bool traffic_was_on = driver_.IsNetworkCommEnabled();
    if (!FlashAndReconnect(turn, flashing, chips, images, status)) return false;
    // Not after a close of the host's, which the update leaves as it is.
    if (traffic_was_on && driver_.IsConnected()) {
        driver_.SetupNetworkEnables(NetworkEnableMode::HostPresent);
        driver_.EnableNetworkComm(true);
    }
    return true;
}

bool FirmwareUpdater::FlashAndReconnect(UpdateTurn& turn, FlasherFinderMutex_Flasher& flashing,
                                        const ChipUpdateMap& chips, const ChipImagePaths& images,
                                        FlashStatusCallback status) {
    UpdateRun run(driver_, progress_, &turn);
    // Until the device runs its firmware again, a close of another handle on it asks it nothing.
    const DaxDevice device = driver_.GetDaxDevice();
    const OutOfApplication out_of_application(device.deviceType, device.serialNumber);
    std::optional<Error> error = run.Flash(flashing, chips, images, status);
    if (!error) error = run.Reconnect();
    return !error || driver_.Fail(*error);
}

bool FirmwareUpdater::Recover() {
    // Once the process ends, the device stays in its bootloader, where the next open finds and recovers it.
    auto under_way = UpdateUnderWay::Begin();
    if (!under_way || !under_way->Commit()) return false;
    const auto lock = driver_.LockConnection();
    const std::optional<Error> error = UpdateRun(driver_, progress_, /*turn=*/nullptr).Recover();
    return !error;
}

VariantResult FirmwareUpdater::SetFirmwareVariant(uint32_t variant) {
    auto turn = TakeTurn();
    if (!turn) return VariantResult::Failed;
    const auto lock = driver_.LockConnection();
    const auto port = driver_.GetDevicePort();
    if (!port || !driver_.IsConnected()) return VariantResult::Failed;
    if (!port->IsVariantAvailable(variant)) return VariantResult::NotOffered;
    if (port->GetFirmwareVariant() == variant) return VariantResult::AlreadyActive;

    const VariantResult result = SwitchVariant(*turn, *port, variant, port->GetVariantInfo());
    // An update passes over a chip that is not present, as the main processor is not without its power.
    const bool passed_over =
        port->GetVariantInfo() != 0 && driver_.GetDevicePort()->GetFirmwareVariant() != variant;
    return passed_over ? VariantResult::Failed : result;
}

VariantResult FirmwareUpdater::SetWBMSVersion(uint32_t wil_release) {
    auto turn = TakeTurn();
    if (!turn) return VariantResult::Failed;
    const auto lock = driver_.LockConnection();
    const auto port = driver_.GetDevicePort();
    if (!port || !driver_.IsConnected() || !port->SupportsWbmsVersion()) return VariantResult::Failed;
    if (!IsKnownWilVersion(wil_release)) return VariantResult::NotOffered;

    // Not the port's variant: that is the latest release also when the device reports an unknown one.
    for (const ChipVersionEntry& component : port->GetComponentVersionList()) {
        if (component.valid && component.chip_id == chip::kBmsWil && component.version == wil_release)
            return VariantResult::AlreadyActive;
    }
    return SwitchVariant(*turn, *port, wil_release, chip::kBmsMchip);
}

VariantResult FirmwareUpdater::SwitchVariant(UpdateTurn& turn, DevicePort& port, uint32_t variant,
                                             ChipId chip_id) {
    const uint32_t running = port.GetFirmwareVariant();
    port.SetFirmwareVariant(variant);
    if (RunUpdate(turn, /*force=*/false, {{chip_id, true}}, {}, nullptr)) return VariantResult::Switched;
    port.SetFirmwareVariant(running);
    return VariantResult::Failed;
}

}  // namespace vyrdax
