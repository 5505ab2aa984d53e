// The names under which devices are shown to people. All texts are UTF-8.
#pragma once

#include <vyrdax/device.h>

#include <cstdint>
#include <string>

#include "catalogue/device_types.h"

namespace vyrdax {

// "dravik Talmo3 Q8A1B2". Without the serial text the name keeps its final blank. Some models show a part
// number in place of their name, chosen by the sixth character of the serial text.
std::string GetProductName(DeviceType type, uint32_t serial, bool omit_serial = false);
std::string GetRecordProductName(const DaxDevice& record, bool omit_serial = false);

// The product name with the serial text. A device that is reached over TCP adds " (192.168.1.20:50000)" to
// its connection name and " 192.168.1.20" to its address name.
std::string GetConnectionName(const DaxDevice& record);
std::string GetAddressName(const DaxDevice& record);

constexpr bool IsTcpFlag(uint32_t flags) {
    return (flags & DAX_DEVICE_TCP) != 0;
}

constexpr bool IsTcpRecord(const DaxDevice& record) {
    return IsTcpFlag(record.flags);
}

std::string GetRecordIpAddressText(const DaxDevice& record);
std::string GetRecordTcpPortText(const DaxDevice& record);

// Dotted decimal, lowest byte first: the order in which a device record holds an address.
std::string Ipv4ToString(uint32_t address);

}  // namespace vyrdax
