// The driver's life, its record and open parameters, and its errors.
#include "driver/dravik.h"

#include "catalogue/error_texts.h"
#include "discovery/find_devices.h"
#include "platform/log/api_log.h"
#include "transports/flasher_finder_mutex.h"

namespace vyrdax {

cvyrDravik::cvyrDravik() : cvyrDravik(nullptr) {}

cvyrDravik::cvyrDravik(std::unique_ptr<cvyrdaxDevice> transport, bool allow_recovery)
    : allow_recovery_(allow_recovery) {
    InitErrorDescriptions();
    if (!transport) return;
    SetDaxDevice({.deviceType = ToCode(transport->GetDeviceType()),
                  .portHandle = transport->GetPortNumber(),
                  .serialNumber = transport->GetSerialNumber(),
                  .clientLimit = 1,
                  .networkAttached = transport->IsEthernetTransport()});
    AdoptTransport(std::move(transport));
}

cvyrDravik::~cvyrDravik() {
    try {
        CloseDevice();
    } catch (const std::exception&) {
        // The farewell to the device needs memory; stopping the threads does not.
        link_.Close();
    }
}

DaxDevice cvyrDravik::GetDaxDevice() const {
    return GetOpenParameters().record;
}

cvyrDravik::OpenParameters cvyrDravik::GetOpenParameters() const {
    const std::lock_guard lock(parameters_mutex_);
    return parameters_;
}

void cvyrDravik::SetDaxDevice(const DaxDevice& record) {
    const std::lock_guard lock(parameters_mutex_);
    parameters_.record = record;
}

void cvyrDravik::SetPortHandle(uint32_t port) {
    const std::lock_guard lock(parameters_mutex_);
    parameters_.record.portHandle = port;
}

void cvyrDravik::SetOpenPortOption(uint32_t option) {
    const std::lock_guard lock(parameters_mutex_);
    parameters_.open_option = option;
}

void cvyrDravik::SetBootloaderOption(bool on) {
    const std::lock_guard lock(parameters_mutex_);
    parameters_.patient = on;
}

void cvyrDravik::SetNetworkTimeouts(const NetworkTimeouts& timeouts) {
    const std::lock_guard lock(parameters_mutex_);
    parameters_.network_timeouts = timeouts;
}

void cvyrDravik::ResetNetworkTimeouts() {
    const std::lock_guard lock(parameters_mutex_);
    parameters_.network_timeouts.reset();
}

std::optional<Error> cvyrDravik::GetLastAPIError() {
    const auto code = last_error_.GetLastError();
    if (!code) return std::nullopt;
    return Error{*code};
}

bool cvyrDravik::Fail(Error code) {
    AddError(code);
    SetLastAPIError(code);
    return false;
}

bool cvyrDravik::CheckLink(std::string_view function) {
    if (!IsDisconnected()) return true;
    ApiLog(function, LogKind::Message, "Disconnected");
    SetLastAPIError(Error::DeviceNotResponding);
    return false;
}

std::unique_ptr<cvyrDravik> CreateDriverForDevice(const DaxDevice& record) {
    // Not while an update of another thread or process runs: its device may be on the way into its
    // bootloader.
    FlasherFinderMutex_Finder searching;
    if (searching.LockForOpen() != FlasherFinderMutex::Entry::Entered) return nullptr;
    const auto found = FindSameDevice(record);
    if (!found) return nullptr;

    const auto port = CreateDevicePort(*found);
    auto transport = port ? port->CreateTransport() : nullptr;
    if (!transport) return nullptr;
    auto driver = std::make_unique<cvyrDravik>(std::move(transport), /*allow_recovery=*/true);
    driver->SetDaxDevice(*found);
    return driver;
}

}  // namespace vyrdax
