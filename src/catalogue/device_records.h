// Between the device record and its short form.
#pragma once

#include <vyrdax/device.h>

namespace vyrdax {

// The fields that the short form lacks are zero.
constexpr DaxDevice WidenRecord(const DaxDeviceShort& record) {
    return {record.deviceType, record.portHandle, record.clientCount, record.serialNumber,
            record.clientLimit};
}

constexpr DaxDeviceShort ShortenRecord(const DaxDevice& record) {
    return {record.deviceType, record.portHandle, record.clientCount, record.serialNumber,
            record.clientLimit};
}

}  // namespace vyrdax
