// The exports of <vyrdax/peripherals.h>.
#include "api/exports/call_path.h"

using namespace vyrdax;

int vyrdaxRequestEnterSleepMode(DaxHandle handle, uint16_t delay_ms, uint16_t mode) {
    return Forward(handle, &IDaxBase::RequestEnterSleepMode, delay_ms, mode);
}

int vyrdaxSetBackupPowerEnabled(DaxHandle handle, uint32_t enable) {
    return Forward(handle, &IDaxBase::SetBackupPowerEnabled, enable != 0);
}

int vyrdaxGetBackupPowerEnabled(DaxHandle handle, uint32_t* enabled) {
    return Fetch(handle, enabled, &IDaxBase::GetBackupPowerEnabled);
}

int vyrdaxGetBackupPowerReady(DaxHandle handle, uint32_t* ready) {
    return Fetch(handle, ready, &IDaxBase::GetBackupPowerReady);
}

int vyrdaxEnableBusVoltageMonitor(DaxHandle handle, uint16_t enable) {
    return Forward(handle, &IDaxBase::EnableBusVoltageMonitor, enable != 0);
}

int vyrdaxGetBusVoltage(DaxHandle handle, uint32_t* millivolts) {
    return Fetch(handle, millivolts, &IDaxBase::GetBusVoltage);
}

int vyrdaxRequestSetDravikMiscIO(DaxHandle handle, uint32_t lines, uint32_t outputs, uint32_t levels,
                                 uint32_t pull_ups, uint32_t pull_downs, uint32_t reported) {
    return Forward(handle, &IDaxBase::RequestSetDravikMiscIO,
                   MiscIoRequest{lines, outputs, levels, pull_ups, pull_downs, reported});
}

int vyrdaxSetLedProperty(DaxHandle handle, uint32_t led, uint32_t property, uint32_t value) {
    return Forward(handle, &IDaxBase::SetLedProperty, led, property, value);
}

int vyrdaxUartWrite(DaxHandle handle, uint32_t port, const uint8_t* data, uint64_t length, uint64_t* written,
                    uint8_t* status) {
    const auto bytes = HostSpan(data, length);
    UartWritten answer;
    if (!bytes || !written || !Fetch(handle, &answer, &IDaxBase::UartWrite, port, *bytes)) return 0;
    *written = answer.count;
    if (status) *status = answer.status;
    return 1;
}

int vyrdaxUartRead(DaxHandle handle, uint32_t port, uint8_t* data, uint64_t size, uint64_t* count,
                   const void*) {
    const auto buffer = HostSpan(data, size);
    return buffer && Fetch(handle, count, &IDaxBase::UartRead, port, *buffer);
}

int vyrdaxUartGetBaudrate(DaxHandle handle, uint32_t port, uint32_t* baud_rate) {
    return Fetch(handle, baud_rate, &IDaxBase::UartGetBaudrate, port);
}

int vyrdaxUartSetBaudrate(DaxHandle handle, uint32_t port, uint32_t baud_rate) {
    return Forward(handle, &IDaxBase::UartSetBaudrate, port, baud_rate);
}

int vyrdaxSetSPIPortKey(DaxHandle handle, uint8_t port, const uint8_t* key, uint64_t size) {
    return key && size == DAX_SPI_KEY_SIZE &&
           Forward(handle, &IDaxBase::SetSPIPortKey, port, ByteView(key, size));
}

int vyrdaxCheckSPIPortKey(DaxHandle handle, uint8_t port, uint8_t* is_set) {
    return Fetch(handle, is_set, &IDaxBase::CheckSPIPortKey, port);
}

int vyrdaxClearSPIPortKey(DaxHandle handle, uint8_t port) {
    return Forward(handle, &IDaxBase::ClearSPIPortKey, port);
}

int vyrdaxEnableBitSmash(DaxHandle handle, uint16_t network_id, uint16_t first_bit, uint16_t bit_count,
                         uint16_t level, uint16_t frame_count, uint32_t id, uint32_t id_mask,
                         uint32_t* status) {
    return Fetch(handle, status, &IDaxBase::EnableBitSmash,
                 BitSmashRequest{network_id, first_bit, bit_count, level, frame_count, id, id_mask});
}

int vyrdaxDisableBitSmash(DaxHandle handle) {
    return Forward(handle, &IDaxBase::DisableBitSmash);
}

int vyrdaxGetA2BSequenceChartSize(DaxHandle handle, uint64_t* size) {
    return Fetch(handle, size, &IDaxBase::GetA2BSequenceChartSize);
}

int vyrdaxReadA2BSequenceChart(DaxHandle handle, uint8_t* chart, uint64_t size) {
    const auto buffer = HostSpan(chart, size);
    return buffer && Forward(handle, &IDaxBase::ReadA2BSequenceChart, *buffer);
}

int vyrdaxwBMSManagerWriteLock(DaxHandle handle, uint8_t manager, uint8_t lock) {
    return Forward(handle, &IDaxBase::wBMSManagerWriteLock, manager, lock != 0);
}

int vyrdaxwBMSManagerReset(DaxHandle handle, uint8_t manager) {
    return Forward(handle, &IDaxBase::wBMSManagerReset, manager);
}
