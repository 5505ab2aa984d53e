#include "driver/operations/peripheral_operations.h"

#include <vyrdax/peripherals.h>

#include <algorithm>

#include "driver/operations/request.h"

namespace vyrdax {
namespace {

// What one request moves of a UART's bytes or of a chart.
constexpr size_t kPiece = 4096;

Bytes Port(uint32_t port) {
    return ByteWriter().U8(static_cast<uint8_t>(port)).Take();
}

}  // namespace

bool RequestEnterSleepMode(cvyrDravik& driver, uint16_t delay_ms, uint16_t mode) {
    return Ask(driver, ExtendedCommand::Sleep, ByteWriter().U16Le(delay_ms).U16Le(mode).View()) ||
           driver.Fail(Error::SendFailed);
}

bool SetBackupPowerEnabled(cvyrDravik& driver, bool on) {
    return Ask(driver, ExtendedCommand::BackupPower, ByteWriter().U8(on).View());
}

std::optional<bool> GetBackupPowerEnabled(cvyrDravik& driver) {
    const auto port = driver.GetDevicePort();
    if (!port || !port->HasDeviceStatus()) return std::nullopt;
    return port->IsBackupPowerEnabled();
}

std::optional<bool> GetBackupPowerReady(cvyrDravik& driver) {
    const auto port = driver.GetDevicePort();
    if (!port || !port->HasDeviceStatus()) return std::nullopt;
    return port->IsBackupPowerReady();
}

bool EnableBusVoltageMonitor(cvyrDravik& driver, bool on) {
    return ModelHas(driver, &DevicePort::SupportsBusVoltageMonitor) &&
           Ask(driver, ExtendedCommand::BusVoltageMonitor, ByteWriter().U8(on).View());
}

std::optional<uint32_t> GetBusVoltage(cvyrDravik& driver) {
    if (!ModelHas(driver, &DevicePort::SupportsBusVoltageMonitor)) return std::nullopt;
    return driver.Commands().Request(ExtendedCommand::BusVoltage).Read().U32Le();
}

bool RequestSetMiscIO(cvyrDravik& driver, const MiscIoRequest& request) {
    ByteWriter data;
    for (const uint32_t word : {request.lines, request.outputs, request.levels, request.pull_ups,
                                request.pull_downs, request.reported}) {
        data.U32Le(word);
    }
    return Ask(driver, ExtendedCommand::MiscIo, data.View());
}

bool SetLedProperty(cvyrDravik& driver, uint32_t led, uint32_t property, uint32_t value) {
    return Ask(driver, ExtendedCommand::Led, ByteWriter().U32Le(led).U32Le(property).U32Le(value).View());
}

std::optional<UartWritten> UartWrite(cvyrDravik& driver, uint32_t port, ByteView data) {
    UartWritten written;
    for (size_t offset = 0; offset < data.size() || offset == 0; offset += kPiece) {
        const ByteView piece = data.subspan(offset, std::min(kPiece, data.size() - offset));
        const Answer answer = driver.Commands().Request(ExtendedCommand::UartWrite,
                                                        ByteWriter().Append(Port(port)).Append(piece).View());
        ByteReader reader = answer.Read();
        const auto taken = reader.U32Le();
        const auto status = reader.U8();
        if (!taken || !status) return written.count != 0 ? std::optional(written) : std::nullopt;
        written.count += std::min<size_t>(*taken, piece.size());
        written.status = *status;
        if (*taken < piece.size()) break;
    }
    return written;
}

std::optional<size_t> UartRead(cvyrDravik& driver, uint32_t port, MutableByteView data) {
    const uint32_t wanted = static_cast<uint32_t>(std::min(data.size(), kPiece));
    const Answer answer = driver.Commands().Request(ExtendedCommand::UartRead,
                                                    ByteWriter().Append(Port(port)).U32Le(wanted).View());
    if (!answer.Ok()) return std::nullopt;
    return CopyBytes(answer.data, data.first(wanted));
}

std::optional<uint32_t> UartGetBaudrate(cvyrDravik& driver, uint32_t port) {
    return driver.Commands().Request(ExtendedCommand::UartBaudRate, Port(port)).Read().U32Le();
}

bool UartSetBaudrate(cvyrDravik& driver, uint32_t port, uint32_t baud_rate) {
    return Ask(driver, ExtendedCommand::UartSetBaudRate,
               ByteWriter().Append(Port(port)).U32Le(baud_rate).View());
}

bool SetSPIPortKey(cvyrDravik& driver, uint8_t port, ByteView key) {
    return key.size() == DAX_SPI_KEY_SIZE &&
           Ask(driver, ExtendedCommand::SpiKeySet, ByteWriter().U8(port).Append(key).View());
}

std::optional<bool> CheckSPIPortKey(cvyrDravik& driver, uint8_t port) {
    const auto is_set = driver.Commands().Request(ExtendedCommand::SpiKeyCheck, Port(port)).Read().U8();
    return is_set ? std::optional(*is_set != 0) : std::nullopt;
}

bool ClearSPIPortKey(cvyrDravik& driver, uint8_t port) {
    return Ask(driver, ExtendedCommand::SpiKeyClear, Port(port));
}

std::optional<uint32_t> EnableBitSmash(cvyrDravik& driver, const BitSmashRequest& request) {
    ByteWriter data;
    data.U16Le(request.network_id).U16Le(request.first_bit).U16Le(request.bit_count).U16Le(request.level);
    data.U16Le(request.frame_count).U32Le(request.id).U32Le(request.id_mask);
    return driver.Commands().Request(ExtendedCommand::BitSmash, data.View()).Read().U32Le();
}

bool DisableBitSmash(cvyrDravik& driver) {
    return Ask(driver, ExtendedCommand::BitSmash, {});
}

std::optional<uint64_t> GetA2BSequenceChartSize(cvyrDravik& driver) {
    return driver.Commands().Request(ExtendedCommand::A2bChartSize).Read().U64Le();
}

bool ReadA2BSequenceChart(cvyrDravik& driver, MutableByteView chart) {
    const auto size = GetA2BSequenceChartSize(driver);
    if (!size || *size > chart.size()) return false;
    for (uint64_t offset = 0; offset < *size; offset += kPiece) {
        const auto length = static_cast<uint32_t>(std::min<uint64_t>(kPiece, *size - offset));
        const Answer answer =
            driver.Commands().Request(ExtendedCommand::A2bChartRead,
                                      ByteWriter().U32Le(static_cast<uint32_t>(offset)).U32Le(length).View());
        if (!answer.Ok() || answer.data.size() != length) return false;
        CopyBytes(answer.data, chart.subspan(offset));
    }
    return true;
}

bool wBMSManagerWriteLock(cvyrDravik& driver, uint8_t manager, bool lock) {
    return Ask(driver, ExtendedCommand::WbmsLock, ByteWriter().U8(manager).U8(lock).View());
}

bool wBMSManagerReset(cvyrDravik& driver, uint8_t manager) {
    return Ask(driver, ExtendedCommand::WbmsReset, ByteWriter().U8(manager).View());
}

}  // namespace vyrdax
