// Ports for tests, by the names that vyrdax-sim takes.
#pragma once

#include <gmock/gmock.h>

#include "models/device_port.h"
#include "platform/text/serial_number.h"

namespace vyrdax::test {

// `record` gives the fields other than the type and the serial number.
inline std::unique_ptr<DevicePort> PortOf(std::string_view name, DaxDevice record = {}) {
    const SerialBlock& block = *FindSerialBlock(name);
    record.deviceType = ToCode(block.type);
    record.serialNumber = SerialNumberFromString(block.first_serial) + 1;
    return CreateDevicePort(record);
}

// Pair n holds the version (2n + 1).(2n + 2).
inline VersionBlock CountingVersions(std::array<uint8_t, 4> present = {1, 0, 0, 0}) {
    return {{{1, 2, present[0]}, {3, 4, present[1]}, {5, 6, present[2]}, {7, 8, present[3]}}};
}

// Hands the port its versions as the driver does, and returns what it made of them.
inline std::vector<ChipVersion> Report(DevicePort& port, const VersionBlock& versions = CountingVersions(),
                                       ExtendedVersionBlock extended = {}) {
    port.GetChipVersionMap(versions, extended);
    return port.GetChipVersions(versions, extended);
}

inline ChipVersionEntry Component(ChipId chip_id, uint32_t version, uint8_t model_value = 0) {
    return {.valid = 1, .model_value = model_value, .chip_id = chip_id, .version = version};
}

inline void SetComponents(DevicePort& port, const std::vector<ChipVersionEntry>& components) {
    port.SetComponentVersions(components);
}

}  // namespace vyrdax::test
