// Opening and closing a device.
#include <algorithm>

#include "catalogue/device_records.h"
#include "catalogue/error_texts.h"
#include "discovery/find_devices.h"
#include "driver/dravik.h"
#include "driver/update/update_turns.h"
#include "firmware/display/update_callbacks.h"
#include "platform/options/options.h"
#include "platform/os/system.h"
#include "platform/text/encoding.h"

namespace vyrdax {
namespace {

constexpr int32_t kDefaultDisconnectTimeoutMs = 3000;
constexpr int kMostRecoveries = 2;

// These are told of a close by a frame that they do not answer.
constexpr DeviceType kShutDownByFrame[] = {DeviceType::Pellmark4_2EL, DeviceType::Pellmark4_IND,
                                           DeviceType::Tovel, DeviceType::Pellmark4_4};

Milliseconds ReadDisconnectTimeout() {
    const int32_t value = ReadIntOption("DisconnectTimeout", kDefaultDisconnectTimeoutMs);
    return Milliseconds(value > 0 ? value : kDefaultDisconnectTimeoutMs);
}

}  // namespace

bool cvyrDravik::OpenDevice(const DaxDevice* record) {
    const auto lock = LockConnection();
    // First, or the device would be found held by this very driver.
    Disconnect();
    received_.Clear();
    DaxDevice device = record ? *record : GetDaxDevice();
    SetDaxDevice(device);
    if (!keeps_transport_) {
        const auto found = RefindDevice(device);
        if (!found) return Fail(Error::ConnectFailed);
        SetDaxDevice(device = *found);
    }
    if (static_cast<int32_t>(device.clientCount) >= static_cast<int32_t>(device.clientLimit)) {
        return Fail(Error::DeviceInUse);
    }
    return ConnectDevice();
}

bool cvyrDravik::OpenFromDaxDeviceShort(const DaxDeviceShort* record) {
    if (!record) return OpenDevice();
    const DaxDevice widened = WidenRecord(*record);
    return OpenDevice(&widened);
}

bool cvyrDravik::ConnectDevice() {
    const auto lock = LockConnection();
    for (int recoveries = 0;; ++recoveries) {
        Disconnect();
        const std::optional<Error> error = Connect(GetOpenParameters());
        if (!error) return true;

        const bool can_retry =
            link_.WithTransport(true, [](auto& transport) { return transport.CanRetryConnect(); });
        Disconnect();
        if (error != Error::GetSerialNumberFailed) return Fail(*error);

        // Nothing at all has answered. The device may be in its bootloader, unless the transport knows that
        // it only lacks power.
        if (can_retry && allow_recovery_ && recoveries < kMostRecoveries && updater_.Recover()) continue;
        AddError(*error);
        SetLastAPIError(can_retry ? Error::ConnectFailed : Error::NoVehiclePower);
        return false;
    }
}

std::optional<Error> cvyrDravik::TryConnect() {
    const auto lock = LockConnection();
    Disconnect();
    const std::optional<Error> error = Connect(GetOpenParameters());
    if (error) Disconnect();
    return error;
}

std::optional<Error> cvyrDravik::Connect(const OpenParameters& parameters) {
    if (const auto error = OpenLink(parameters)) return error;
    if (const auto error = info_.Authenticate()) return error;
    if (const auto error = info_.ReadAtConnect(parameters.open_option)) return error;
    if (parameters.network_timeouts) commands_.Send(Command::NetworkTimeouts, *parameters.network_timeouts);
    // A device whose settings cannot be read can still be given new ones, or new firmware.
    settings_.ReadDeviceSettings(kMainChannel);
    if (IsDisconnected()) return Error::DeviceDisconnected;

    const bool symbol_traffic = info_.GetStatusBlock().value_or(StatusBlock{}).t1s_symbol_traffic;
    link_.WithTransport(false, [&](cvyrdaxDevice& transport) {
        transport.SetT1SSymbolTrafficMode(symbol_traffic);
        return true;
    });
    CompleteRecord();
    clock_.SetConnected();
    connected_ = true;
    return std::nullopt;
}

std::optional<Error> cvyrDravik::OpenLink(const OpenParameters& parameters) {
    const std::shared_ptr<DevicePort> port = CreateDevicePort(parameters.record);
    info_.Reset(port);
    if (!port || port->GetGeneration() != kDirectGeneration) return Error::UnknownDeviceType;
    if (!keeps_transport_) link_.SetTransport(port->CreateTransport());
    HandTxLogToTransport();
    LendTransportToPort();

    if (const auto error = link_.Open()) return error;
    EnableNetworkComm(false);
    if (const auto error = link_.WaitForQuietLine(parameters.patient ? 10'000ms : 150ms)) return error;

    clock_.Reset(port->ScalesTimestamps());
    return link_.StartReceiving(ReadDisconnectTimeout());
}

void cvyrDravik::LendTransportToPort() {
    const auto port = GetDevicePort();
    if (!port) return;
    link_.WithTransport(false, [&](cvyrdaxDevice& transport) {
        port->SetTransport(transport);
        return true;
    });
}

void cvyrDravik::HandTxLogToTransport() {
    link_.WithTransport(false, [&](cvyrdaxDevice& transport) {
        transport.EnableTxLog(tx_log_.enabled);
        transport.SetTxLogFolder(tx_log_.folder);
        transport.SetTxLogCapacity(tx_log_.capacity);
        transport.SetTxLogStopWhenFull(tx_log_.stop_when_full);
        transport.SetTxLogThreshold(tx_log_.threshold_ms);
        return true;
    });
}

void cvyrDravik::CompleteRecord() {
    const StatusBlock status = info_.GetStatusBlock().value_or(StatusBlock{});
    const MajorMinor board = info_.GetHardwareVersionInfo().value_or(HardwareVersionInfo{}).board;
    const MacBytes mac = info_.GetMainMacAddress();

    const std::lock_guard lock(parameters_mutex_);
    DaxDevice& record = parameters_.record;
    if (record.networkAttached == 0) CopyBytes(mac, record.macAddress);
    record.firmwareMajor = status.firmware.major;
    record.firmwareMinor = status.firmware.minor;
    record.statusFlag = status.script_running;
    const DeviceType type{record.deviceType};
    if (type == DeviceType::Quarrin || type == DeviceType::Tovel) {
        record.interfaceCode = static_cast<uint16_t>(board.major << 8 | board.minor);
    }
}

bool cvyrDravik::AuthenticateDevice() {
    const auto error = info_.Authenticate();
    return !error || Fail(*error);
}

bool cvyrDravik::SetupNetworkEnables(NetworkEnableMode mode) {
    return commands_.Request(Command::NetworkEnables, BytesOf(mode), {.timeout = 1000ms}).Ok();
}

bool cvyrDravik::RequestEnterBootloader(uint32_t channel) {
    return commands_.Send(Command::EnterBootloader, {}, channel);
}

void cvyrDravik::ClosePortPrepare() {
    if (IsDisconnected()) return;
    const DaxDevice device = GetDaxDevice();
    // An update of another handle has the device in a bootloader, which would not answer the farewell.
    if (OutOfApplication::Holds(device.deviceType, device.serialNumber)) return;
    const DeviceType type{device.deviceType};
    if (std::find(std::begin(kShutDownByFrame), std::end(kShutDownByFrame), type) ==
        std::end(kShutDownByFrame)) {
        SetupNetworkEnables(NetworkEnableMode::HostLeaving);
        return;
    }
    // The frame must not overtake what the host has already transmitted.
    link_.Drain();
    link_.WriteNow(DeviceCommandFrame(Command::Shutdown, std::array<uint8_t, 1>{}).View());
}

void cvyrDravik::ClosePort() {
    // Counted before the wait, so that the updates under way or waiting know of it.
    updater_.NoteHostClose();
    // From a callback of an update, what holds the connection may wait for the caller itself.
    if (InUpdateCallback()) {
        auto lock = TryLockConnection(0ms);
        if (!lock.owns_lock() && updater_.HandCloseToUpdate()) return;
    }
    // An update that the exit left behind keeps the connection for good: the close, as from a host's object
    // that the exit destroys, leaves the device as a kill would, for the next open.
    if (ExitLeftUpdatesBehind()) {
        const auto lock = TryLockConnection(kCallbackGrace);
        if (!lock.owns_lock()) return;
        return CloseAsTheHost();
    }
    CloseAsTheHost();
}

void cvyrDravik::CloseAsTheHost() {
    const auto lock = LockConnection();
    ClosePortPrepare();
    CloseDevice(/*report_errors=*/true);
}

cvyrDravik::ConnectionLock cvyrDravik::TryLockConnection(Milliseconds limit) {
    return ConnectionLock(connection_mutex_, limit);
}

void cvyrDravik::CloseDevice(bool report_errors) {
    const auto lock = LockConnection();
    Disconnect();
    if (!report_errors) return;
    for (const Error code : GetErrorMessages())
        os::WriteDebuggerOutput(ToUtf8(DescribeError(code).short_text));
}

void cvyrDravik::Disconnect() {
    connected_ = false;
    // Otherwise the service would count this client as a listener for ever.
    if (traffic_on_) EnableNetworkComm(false);
    link_.Close();
}

bool cvyrDravik::IsTransportOpen() const {
    return link_.WithTransport(false, [](const cvyrdaxDevice& transport) { return transport.IsOpen(); });
}

std::optional<DeviceType> cvyrDravik::GetTransportDeviceType() const {
    return link_.WithTransport(std::optional<DeviceType>(),
                               [](auto& transport) { return transport.GetDeviceType(); });
}

std::unique_ptr<cvyrdaxDevice> cvyrDravik::CloneTransport() const {
    return link_.WithTransport(std::unique_ptr<cvyrdaxDevice>(),
                               [](auto& transport) { return transport.Clone(); });
}

void cvyrDravik::AdoptTransport(std::unique_ptr<cvyrdaxDevice> transport) {
    const auto lock = LockConnection();
    Disconnect();
    keeps_transport_ = transport != nullptr;
    link_.SetTransport(std::move(transport));
    if (!GetDevicePort()) info_.Reset(CreateDevicePort(GetDaxDevice()));
    LendTransportToPort();
}

}  // namespace vyrdax
