// The rest of the device's hardware: power, lines, lights, UARTs, SPI keys, fault injection, A2B and wBMS.
#pragma once

#include <cstdint>
#include <optional>

#include "driver/dravik.h"
#include "driver/operations/operation_requests.h"

namespace vyrdax {

// Error::SendFailed when the device did not take it.
bool RequestEnterSleepMode(cvyrDravik& driver, uint16_t delay_ms, uint16_t mode);
bool SetBackupPowerEnabled(cvyrDravik& driver, bool on);
// From the device's latest status report; nothing before one.
std::optional<bool> GetBackupPowerEnabled(cvyrDravik& driver);
std::optional<bool> GetBackupPowerReady(cvyrDravik& driver);
bool EnableBusVoltageMonitor(cvyrDravik& driver, bool on);
std::optional<uint32_t> GetBusVoltage(cvyrDravik& driver);  // millivolts
bool RequestSetMiscIO(cvyrDravik& driver, const MiscIoRequest& request);
bool SetLedProperty(cvyrDravik& driver, uint32_t led, uint32_t property, uint32_t value);

std::optional<UartWritten> UartWrite(cvyrDravik& driver, uint32_t port, ByteView data);
std::optional<size_t> UartRead(cvyrDravik& driver, uint32_t port, MutableByteView data);
std::optional<uint32_t> UartGetBaudrate(cvyrDravik& driver, uint32_t port);
bool UartSetBaudrate(cvyrDravik& driver, uint32_t port, uint32_t baud_rate);

// The key is DAX_SPI_KEY_SIZE bytes.
bool SetSPIPortKey(cvyrDravik& driver, uint8_t port, ByteView key);
std::optional<bool> CheckSPIPortKey(cvyrDravik& driver, uint8_t port);
bool ClearSPIPortKey(cvyrDravik& driver, uint8_t port);

// The device's status word.
std::optional<uint32_t> EnableBitSmash(cvyrDravik& driver, const BitSmashRequest& request);
bool DisableBitSmash(cvyrDravik& driver);

std::optional<uint64_t> GetA2BSequenceChartSize(cvyrDravik& driver);
// Fails when `chart` is smaller than the device's chart.
bool ReadA2BSequenceChart(cvyrDravik& driver, MutableByteView chart);

bool wBMSManagerWriteLock(cvyrDravik& driver, uint8_t manager, bool lock);
bool wBMSManagerReset(cvyrDravik& driver, uint8_t manager);

}  // namespace vyrdax
