// The values that a message record spreads over several fields, and the protocol that goes with a bus.
#pragma once

#include <vyrdax/message.h>

#include <cstdint>

#include "catalogue/networks.h"

namespace vyrdax {

constexpr NetworkId GetMessageNetworkId(const DaxMessage& message) {
    return NetworkId{message.networkIdHigh} << 8 | message.networkIdLow;
}

constexpr void SetMessageNetworkId(DaxMessage& message, NetworkId id) {
    message.networkIdLow = static_cast<uint8_t>(id);
    message.networkIdHigh = static_cast<uint8_t>(id >> 8);
}

constexpr uint64_t GetMessageHardwareTime(const DaxMessage& message) {
    return uint64_t{message.hardwareTimeHigh} << 32 | message.hardwareTimeLow;
}

constexpr void SetMessageHardwareTime(DaxMessage& message, uint64_t ticks) {
    message.hardwareTimeLow = static_cast<uint32_t>(ticks);
    message.hardwareTimeHigh = static_cast<uint32_t>(ticks >> 32);
}

struct ExtraData {
    uint8_t* bytes;
    uint32_t length;
};

// The pointer and the long length as they stand: neither the pointer nor the protocol is tested.
constexpr ExtraData GetMessageExtraData(const DaxMessage& message) {
    return {.bytes = message.extraData, .length = uint32_t{message.headerLength} << 8 | message.dataLength};
}

constexpr void SetMessageExtraData(DaxMessage& message, uint8_t* bytes, uint16_t length) {
    message.hasExtraData = 1;
    message.extraData = bytes;
    message.headerLength = static_cast<uint8_t>(length >> 8);
    message.dataLength = static_cast<uint8_t>(length);
}

// The DAX_PROTOCOL_* of a record that names none.
constexpr uint8_t DefaultProtocol(NetworkType type) {
    switch (type) {
        case NetworkType::Can:
        case NetworkType::LowSpeedCan:
        case NetworkType::SingleWireCan:
            return DAX_PROTOCOL_CAN;
        case NetworkType::Lin:
            return DAX_PROTOCOL_LIN;
        case NetworkType::Iso9141:
            return DAX_PROTOCOL_ISO9141;
        case NetworkType::J1850Vpw:
            return DAX_PROTOCOL_J1850_VPW;
        case NetworkType::J1708:
            return DAX_PROTOCOL_J1708;
        case NetworkType::Cgi:
            return DAX_PROTOCOL_CGI;
        case NetworkType::FlexRay:
            return DAX_PROTOCOL_FLEXRAY;
        case NetworkType::Ethernet:
        case NetworkType::AutomotiveEthernet:
            return DAX_PROTOCOL_ETHERNET;
        case NetworkType::I2c:
            return DAX_PROTOCOL_I2C;
        case NetworkType::A2b:
            return DAX_PROTOCOL_A2B;
        case NetworkType::Spi:
            return DAX_PROTOCOL_SPI;
        case NetworkType::Mdio:
            return DAX_PROTOCOL_MDIO;
        case NetworkType::WirelessBms:
            return DAX_PROTOCOL_WIRELESS_BMS;
        case NetworkType::Most:
            return DAX_PROTOCOL_MOST;
        case NetworkType::Uart:
            return DAX_PROTOCOL_UART;
        case NetworkType::Unknown:
        case NetworkType::Device:
            break;
    }
    return DAX_PROTOCOL_OF_NETWORK;
}

}  // namespace vyrdax
