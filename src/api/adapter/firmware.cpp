// The adapter's firmware versions, updates and variants.
#include "api/adapter/adapter.h"
#include "api/exports/host_buffers.h"
#include "api/library/update_settings.h"
#include "firmware/update_options.h"

namespace vyrdax {

bool CDaxBaseOvercvyrDravik::GetHWFirmwareInfo(DaxFirmwareInfo& info) {
    return Store(driver_->Info().GetHWFirmwareInfo(), info);
}

bool CDaxBaseOvercvyrDravik::GetDLLFirmwareInfo(DaxFirmwareInfo& info) {
    return Store(driver_->Updater().GetDLLFirmwareInfo(), info);
}

std::optional<ChipVersionBytes> CDaxBaseOvercvyrDravik::GetAllChipVersions() {
    ByteWriter pairs;
    for (const ChipVersion& chip : driver_->Info().GetChipVersions()) pairs.U8(chip.major).U8(chip.minor);
    ChipVersionBytes versions{};
    if (CopyBytes(pairs.View(), versions) == 0) return std::nullopt;
    return versions;
}

std::vector<ChipVersionEntry> CDaxBaseOvercvyrDravik::GetComponentVersions(bool refresh) {
    return driver_->Info().GetComponentVersions(refresh);
}

bool CDaxBaseOvercvyrDravik::FirmwareUpdateRequired() {
    return !driver_->Updater().FirmwareUpdateRequired(/*refresh=*/true).empty();
}

bool CDaxBaseOvercvyrDravik::ForceFirmwareUpdate() {
    HandOverUpdateSettings(driver_->Updater());
    return driver_->Updater().UpdateFirmwareIfNeeded(/*force=*/true);
}

bool CDaxBaseOvercvyrDravik::AutoFirmwareUpdateDue() {
    const FirmwareUpdateOptions options = GetFirmwareUpdateOptions();
    return options.force ||
           (options.auto_update && !driver_->Updater().FirmwareUpdateRequired(/*refresh=*/false).empty());
}

bool CDaxBaseOvercvyrDravik::UpdateFirmwareIfDue() {
    // The driver reads the option that forces an update for itself.
    return !AutoFirmwareUpdateDue() || driver_->Updater().UpdateFirmwareIfNeeded(/*force=*/false);
}

uint32_t CDaxBaseOvercvyrDravik::GetFirmwareVariant() {
    const auto port = driver_->GetDevicePort();
    return port ? port->GetFirmwareVariant() : 0;
}

bool CDaxBaseOvercvyrDravik::SetFirmwareVariant(uint32_t variant) {
    HandOverUpdateSettings(driver_->Updater());
    const VariantResult result = driver_->Updater().SetFirmwareVariant(variant);
    return result == VariantResult::AlreadyActive || result == VariantResult::Switched;
}

int CDaxBaseOvercvyrDravik::SetWBMSVersion(uint32_t wil_release) {
    HandOverUpdateSettings(driver_->Updater());
    return static_cast<int>(driver_->Updater().SetWBMSVersion(wil_release));
}

bool CDaxBaseOvercvyrDravik::SetBootloaderPromptCallback(DaxPromptCallback prompt) {
    OnPrompt = prompt;
    return true;
}

bool CDaxBaseOvercvyrDravik::SetBootloaderPromptEnable(bool enable) {
    BuiltinPromptEnabled = enable;
    return true;
}

void CDaxBaseOvercvyrDravik::SetReflashCallback(DaxReflashCallback progress) {
    OnReflashUpdate = progress;
}

bool CDaxBaseOvercvyrDravik::SetReflashDisplayCallbacks(DaxPromptCallback prompt,
                                                        DaxReflashCallback progress) {
    return SetDisplayCallbacks(prompt, progress);
}

void CDaxBaseOvercvyrDravik::ClearReflashDisplayCallbacks() {
    ClearDisplayCallbacks();
}

}  // namespace vyrdax
