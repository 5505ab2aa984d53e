// The adapter's Ethernet ports, peripherals and firmware interfaces, and what the device is.
#include "api/adapter/adapter.h"
#include "driver/operations/ethernet_operations.h"
#include "driver/operations/firmware_interfaces.h"
#include "driver/operations/peripheral_operations.h"

namespace vyrdax {

std::optional<std::string> CDaxBaseOvercvyrDravik::GetPCBSerialNumber() {
    return vyrdax::GetPCBSerialNumber(*driver_);
}

std::optional<uint64_t> CDaxBaseOvercvyrDravik::GetIMEI() {
    return vyrdax::GetIMEI(*driver_);
}

std::optional<size_t> CDaxBaseOvercvyrDravik::GetDeviceStatus(MutableByteView status) {
    return vyrdax::GetDeviceStatus(*driver_, status);
}

std::set<uint32_t> CDaxBaseOvercvyrDravik::GetSupportedNetworks() {
    const auto port = driver_->GetDevicePort();
    return port ? port->GetSupportedNetworks() : std::set<uint32_t>{};
}

bool CDaxBaseOvercvyrDravik::IsDeviceFeatureSupported(uint32_t feature) {
    return vyrdax::IsDeviceFeatureSupported(*driver_, feature, active_channel_).value_or(false);
}

bool CDaxBaseOvercvyrDravik::SetActiveSerialNumber(uint32_t serial_number) {
    return vyrdax::SetActiveSerialNumber(*driver_, serial_number);
}

bool CDaxBaseOvercvyrDravik::SetSafeBootMode(uint8_t mode) {
    return vyrdax::SetSafeBootMode(*driver_, mode);
}

std::vector<DaxMacAddress> CDaxBaseOvercvyrDravik::GetMacAddrList() {
    std::vector<DaxMacAddress> list;
    for (const NetworkMacAddress& entry : driver_->Info().GetMacAddrList()) {
        DaxMacAddress address{.networkId = entry.network_id};
        std::ranges::copy(entry.address, address.address);
        list.push_back(address);
    }
    return list;
}

std::optional<DaxAdapterInfo> CDaxBaseOvercvyrDravik::GetMiniportAdapterInfo() {
    return vyrdax::GetMiniportAdapterInfo(*driver_);
}

bool CDaxBaseOvercvyrDravik::ReadorWritePHYSettings(std::span<DaxPhyAccess> accesses) {
    return CheckLink(__func__) && !accesses.empty() && ReadWritePHYSettings(*driver_, accesses);
}

std::optional<DaxGptpStatus> CDaxBaseOvercvyrDravik::GetGPTPStatus() {
    return vyrdax::GetGPTPStatus(*driver_);
}

bool CDaxBaseOvercvyrDravik::StartDHCPServer(NetworkId network, const DhcpServerRequest& request) {
    return vyrdax::StartDHCPServer(*driver_, network, request);
}

bool CDaxBaseOvercvyrDravik::StopDHCPServer(NetworkId network) {
    return vyrdax::StopDHCPServer(*driver_, network);
}

bool CDaxBaseOvercvyrDravik::WriteMACsecConfig(const DaxMacsecConfig& config, NetworkId network) {
    return vyrdax::WriteMACsecConfig(*driver_, config, network);
}

bool CDaxBaseOvercvyrDravik::EnableDOIPLine(bool on) {
    return vyrdax::EnableDOIPLine(*driver_, on);
}

bool CDaxBaseOvercvyrDravik::RequestEnterSleepMode(uint16_t delay_ms, uint16_t mode) {
    return vyrdax::RequestEnterSleepMode(*driver_, delay_ms, mode);
}

bool CDaxBaseOvercvyrDravik::SetBackupPowerEnabled(bool on) {
    return vyrdax::SetBackupPowerEnabled(*driver_, on);
}

std::optional<bool> CDaxBaseOvercvyrDravik::GetBackupPowerEnabled() {
    return vyrdax::GetBackupPowerEnabled(*driver_);
}

std::optional<bool> CDaxBaseOvercvyrDravik::GetBackupPowerReady() {
    return vyrdax::GetBackupPowerReady(*driver_);
}

bool CDaxBaseOvercvyrDravik::EnableBusVoltageMonitor(bool on) {
    return vyrdax::EnableBusVoltageMonitor(*driver_, on);
}

std::optional<uint32_t> CDaxBaseOvercvyrDravik::GetBusVoltage() {
    return vyrdax::GetBusVoltage(*driver_);
}

bool CDaxBaseOvercvyrDravik::RequestSetDravikMiscIO(const MiscIoRequest& request) {
    return RequestSetMiscIO(*driver_, request);
}

bool CDaxBaseOvercvyrDravik::SetLedProperty(uint32_t led, uint32_t property, uint32_t value) {
    return vyrdax::SetLedProperty(*driver_, led, property, value);
}

std::optional<UartWritten> CDaxBaseOvercvyrDravik::UartWrite(uint32_t port, ByteView data) {
    return vyrdax::UartWrite(*driver_, port, data);
}

std::optional<size_t> CDaxBaseOvercvyrDravik::UartRead(uint32_t port, MutableByteView data) {
    return vyrdax::UartRead(*driver_, port, data);
}

std::optional<uint32_t> CDaxBaseOvercvyrDravik::UartGetBaudrate(uint32_t port) {
    return vyrdax::UartGetBaudrate(*driver_, port);
}

bool CDaxBaseOvercvyrDravik::UartSetBaudrate(uint32_t port, uint32_t baud_rate) {
    return vyrdax::UartSetBaudrate(*driver_, port, baud_rate);
}

bool CDaxBaseOvercvyrDravik::SetSPIPortKey(uint8_t port, ByteView key) {
    return vyrdax::SetSPIPortKey(*driver_, port, key);
}

std::optional<bool> CDaxBaseOvercvyrDravik::CheckSPIPortKey(uint8_t port) {
    return vyrdax::CheckSPIPortKey(*driver_, port);
}

bool CDaxBaseOvercvyrDravik::ClearSPIPortKey(uint8_t port) {
    return vyrdax::ClearSPIPortKey(*driver_, port);
}

std::optional<uint32_t> CDaxBaseOvercvyrDravik::EnableBitSmash(const BitSmashRequest& request) {
    return vyrdax::EnableBitSmash(*driver_, request);
}

bool CDaxBaseOvercvyrDravik::DisableBitSmash() {
    return vyrdax::DisableBitSmash(*driver_);
}

std::optional<uint64_t> CDaxBaseOvercvyrDravik::GetA2BSequenceChartSize() {
    return vyrdax::GetA2BSequenceChartSize(*driver_);
}

bool CDaxBaseOvercvyrDravik::ReadA2BSequenceChart(MutableByteView chart) {
    return vyrdax::ReadA2BSequenceChart(*driver_, chart);
}

bool CDaxBaseOvercvyrDravik::wBMSManagerWriteLock(uint8_t manager, bool lock) {
    return vyrdax::wBMSManagerWriteLock(*driver_, manager, lock);
}

bool CDaxBaseOvercvyrDravik::wBMSManagerReset(uint8_t manager) {
    return vyrdax::wBMSManagerReset(*driver_, manager);
}

bool CDaxBaseOvercvyrDravik::SendTextApi(std::string_view command) {
    return vyrdax::SendTextApi(*driver_, command);
}

std::optional<size_t> CDaxBaseOvercvyrDravik::GetTextApi(std::span<char> text, Milliseconds timeout) {
    return vyrdax::GetTextApi(*driver_, text, timeout);
}

std::optional<uint8_t> CDaxBaseOvercvyrDravik::GenericAPISendCommand(GenericApiTarget target, uint8_t command,
                                                                     ByteView data) {
    return vyrdax::GenericAPISendCommand(*driver_, target, command, data);
}

std::optional<GenericApiData> CDaxBaseOvercvyrDravik::GenericAPIReadData(GenericApiTarget target,
                                                                         MutableByteView data) {
    return vyrdax::GenericAPIReadData(*driver_, target, data);
}

std::optional<GenericApiStatus> CDaxBaseOvercvyrDravik::GenericAPIGetStatus(GenericApiTarget target) {
    return vyrdax::GenericAPIGetStatus(*driver_, target);
}

std::optional<size_t> CDaxBaseOvercvyrDravik::GetLogDataStream(MutableByteView data) {
    return vyrdax::GetLogDataStream(*driver_, data);
}

bool CDaxBaseOvercvyrDravik::WriteExtendedValue(ExtendedValueKey key, double value) {
    return vyrdax::WriteExtendedValue(*driver_, key, value);
}

std::optional<uint64_t> CDaxBaseOvercvyrDravik::ReadExtendedValue(ExtendedValueKey key) {
    return vyrdax::ReadExtendedValue(*driver_, key);
}

uint32_t CDaxBaseOvercvyrDravik::GetPhyCount() {
    const auto port = driver_->GetDevicePort();
    return port ? port->GetPhyCount() : 0;
}

std::optional<uint32_t> CDaxBaseOvercvyrDravik::GetPhyFwVersion(uint8_t phy, uint32_t& status) {
    return vyrdax::GetPhyFwVersion(*driver_, phy, status);
}

bool CDaxBaseOvercvyrDravik::FlashPhyFirmware(uint8_t phy, ByteView image, uint32_t& status) {
    return vyrdax::FlashPhyFirmware(*driver_, phy, image, status);
}

std::optional<size_t> CDaxBaseOvercvyrDravik::ReadOtteryFirmware(MutableByteView image,
                                                                 Milliseconds timeout) {
    return vyrdax::ReadOtteryFirmware(*driver_, image, timeout);
}

bool CDaxBaseOvercvyrDravik::WriteOtteryFirmware(ByteView image, Milliseconds timeout) {
    return vyrdax::WriteOtteryFirmware(*driver_, image, timeout);
}

}  // namespace vyrdax
