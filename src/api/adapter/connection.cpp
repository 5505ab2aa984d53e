// The adapter's ways of opening a device, and its close.
#include <algorithm>
#include <string>

#include "api/adapter/adapter.h"
#include "api/library/update_settings.h"
#include "platform/log/api_log.h"
#include "platform/os/system.h"

namespace vyrdax {
namespace {

using enum DeviceType;

// The models with a Zeb bootloader take no start-up choices from an open.
constexpr DeviceType kZebBootloaderTypes[] = {
    ZebTarn2,    ZebBrunnel, ZebA2B,      ZebOrla2, ZebFaywick2,
    ZebFaywick3, ZebTarnT1S, ZebBrunnel2, ZebOrla,  ZebVenn2,
};
// A type in neither list, such as a CAN node's, cannot be opened directly.
constexpr DeviceType kDravikTypes[] = {
    Pellmark4_1,   Pellmark4_2EL, DaxMossel,         Talmo3,    ZebOttery, Pellmark4_IND, Mendo2,
    ZebDunmere,    ZebDunmereT,   ZebDunmereExpress, ZebHalcot, ZebWBMS,   ZebTarn3,      Talmo3FlexRay,
    DravikConnect, Talmo3T1sLin,  ZebTarrow,         Quarrin,   Tovel,     Pellmark4_4,   Pellmark4_2,
    Talmo2,        Ambrel,
};

constexpr uint32_t kRefusedDriverTypes[] = {0, 3};
constexpr Milliseconds kSettleTime = 100ms;

bool IsOneOf(const DaxDevice& record, std::span<const DeviceType> types) {
    return std::ranges::count(types, DeviceType{record.deviceType}) != 0;
}

void Log(std::string_view operation, std::string_view text) {
    ApiLog("CDaxBaseOvercvyrDravik::" + std::string(operation), LogKind::Message, text);
}

}  // namespace

bool CDaxBaseOvercvyrDravik::OpenDaxDevice(DaxDevice& record, const OpenRequest& request) {
    const bool dravik = IsOneOf(record, kDravikTypes);
    if (!driver_ || (!dravik && !IsOneOf(record, kZebBootloaderTypes))) return false;

    driver_->SetPortHandle(record.portHandle);
    if (dravik) {
        HandOverUpdateSettings(driver_->Updater());
        driver_->SetStartupFlag(request.options & DAX_OPEN_SYNCHRONISE_CLOCK);
    }
    SetNetworkTimeouts(request.network_timeouts);
    driver_->SetBootloaderOption(request.options & DAX_OPEN_PATIENTLY);

    if (!driver_->OpenDevice(&record)) {
        Log("OpenDaxDevice", "OpenDevice failed, hence retrying");
        if (!driver_->OpenDevice(&record)) return false;
    }
    if (!FinishOpen(record, request.options)) return false;

    if (request.options & DAX_OPEN_SYNCHRONISE_CLOCK) return true;
    if (request.options & DEVICE_OPTION_DONT_ENABLE_NETCOMS) {
        os::WriteDebuggerOutput("Not enabling NetworkComms\n");
    } else {
        driver_->EnableNetworkComm(true);  // a failure is in the error queue, and the device is open anyway
        os::WriteDebuggerOutput("Enabled NetworkComms\n");
    }
    return true;
}

bool CDaxBaseOvercvyrDravik::OpenDaxDeviceEx(DaxDevice& record, const OpenRequest& request) {
    if (!OpenDaxDevice(record, request)) return false;
    std::ranges::copy(driver_->Info().GetMainMacAddress(), record.macAddress);
    return true;
}

bool CDaxBaseOvercvyrDravik::OpenDevice(DaxDevice& record, const OpenRequest& request) {
    if (!OpenDaxDevice(record, request)) return false;
    record = driver_->GetDaxDevice();
    return true;
}

bool CDaxBaseOvercvyrDravik::OpenDaxDeviceByChannels(DaxDevice& record, std::span<const uint32_t> channels,
                                                     uint32_t options) {
    constexpr std::string_view kOperation = "OpenDaxDeviceByChannels()";
    if (!driver_) return false;

    if (IsOneOf(record, kDravikTypes) && record.deviceType != ToCode(ZebWBMS)) {
        driver_->SetPortHandle(record.portHandle);
        HandOverUpdateSettings(driver_->Updater());
        driver_->SetStartupFlag(options & DAX_OPEN_SYNCHRONISE_CLOCK);
    } else if (!IsOneOf(record, kZebBootloaderTypes)) {
        Log(kOperation, "Channel Locking not supported for 3G devices.");
        return driver_->Fail(Error::ChannelLockingNotSupported);
    }
    driver_->ResetNetworkTimeouts();
    if (!driver_->OpenDevice(&record) || !FinishOpen(record, options)) return false;

    if (options & DAX_OPEN_SYNCHRONISE_CLOCK) return true;
    if (options & DEVICE_OPTION_DONT_ENABLE_NETCOMS) {
        Log(kOperation, "DEVICE_OPTION_DONT_ENABLE_NETCOMS requested");
    } else {
        driver_->EnableNetworkCommOn(channels);
    }
    return true;
}

bool CDaxBaseOvercvyrDravik::OpenPortEx(const OpenPortRequest& request) {
    if (!driver_ || std::ranges::count(kRefusedDriverTypes, request.driver_type) != 0) return false;

    driver_->SetPortHandle(request.port);
    driver_->SetOpenPortOption(request.option);
    HandOverPromptSettings(driver_->Updater());
    driver_->SetStartupFlag(false);
    SetNetworkTimeouts(request.network_timeouts);

    if (!driver_->OpenFromDaxDeviceShort() || (request.auto_update && !UpdateFirmwareIfDue())) {
        int32_t error_count = 0;
        ClosePort(error_count);
        return false;
    }
    driver_->SetupNetworkEnables(NetworkEnableMode::HostPresent);
    driver_->EnableNetworkComm(true);
    return true;
}

bool CDaxBaseOvercvyrDravik::ClosePort(int32_t& error_count) {
    driver_->ClosePort();
    error_count = static_cast<int32_t>(driver_->GetErrorCount());
    return true;
}

bool CDaxBaseOvercvyrDravik::ClosePortForFree(int32_t& error_count) {
    driver_->Updater().NoteHandleEnded();
    return ClosePort(error_count);
}

std::optional<uint32_t> CDaxBaseOvercvyrDravik::GetSerialNumber() {
    return driver_->Info().GetSerialNumber();
}

bool CDaxBaseOvercvyrDravik::CheckLink(std::string_view operation) {
    if (!driver_->IsDisconnected()) return true;
    Log(operation, "DRAVIK_ERROR_DLL_DRAVIK_NO_RESPONSE");
    driver_->SetLastAPIError(Error::DeviceNotResponding);
    return false;
}

void CDaxBaseOvercvyrDravik::SetNetworkTimeouts(ByteView timeouts) {
    if (const auto table = ByteReader(timeouts).Record<NetworkTimeouts>()) {
        driver_->SetNetworkTimeouts(*table);
    } else {
        driver_->ResetNetworkTimeouts();
    }
}

bool CDaxBaseOvercvyrDravik::FinishOpen(DaxDevice& record, uint32_t options) {
    SleepFor(kSettleTime);
    if (!(options & DAX_OPEN_NO_FIRMWARE_UPDATE) && !UpdateFirmwareIfDue()) return false;
    record.clientCount = driver_->GetClientsInUse();
    driver_->SetupNetworkEnables(NetworkEnableMode::HostPresent);

    if (options & DAX_OPEN_SYNCHRONISE_CLOCK) {
        driver_->EnableNetworkComm(false);
        driver_->AwaitDeviceReady();
    }
    return true;
}

}  // namespace vyrdax
