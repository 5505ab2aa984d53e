#include "catalogue/networks.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vyrdax {
namespace {

using enum NetworkType;

constexpr NetworkDefinition kNetworks[] = {
    {DAX_NETWORK_DEVICE, kNoDeviceIndex, Device, "Device", "Device"},
    {DAX_NETWORK_HS_CAN, 0, Can, "HS CAN", "DW CAN 01"},
    {DAX_NETWORK_HS_CAN2, 5, Can, "HS CAN2", "DW CAN 02"},
    {DAX_NETWORK_HS_CAN3, 8, Can, "HS CAN3", "DW CAN 03"},
    {DAX_NETWORK_HS_CAN4, 14, Can, "HS CAN4", "DW CAN 04"},
    {DAX_NETWORK_HS_CAN5, 15, Can, "HS CAN5", "DW CAN 05"},
    {DAX_NETWORK_HS_CAN6, 32, Can, "HS CAN6", "DW CAN 06"},
    {DAX_NETWORK_HS_CAN7, 33, Can, "HS CAN7", "DW CAN 07"},
    {DAX_NETWORK_MS_CAN, 1, Can, "MS CAN", "DW CAN 08"},
    {DAX_NETWORK_DW_CAN_09, 62, Can, "DW CAN 09", "DW CAN 09"},
    {DAX_NETWORK_DW_CAN_10, 63, Can, "DW CAN 10", "DW CAN 10"},
    {DAX_NETWORK_DW_CAN_11, 64, Can, "DW CAN 11", "DW CAN 11"},
    {DAX_NETWORK_DW_CAN_12, 65, Can, "DW CAN 12", "DW CAN 12"},
    {DAX_NETWORK_DW_CAN_13, 66, Can, "DW CAN 13", "DW CAN 13"},
    {DAX_NETWORK_DW_CAN_14, 67, Can, "DW CAN 14", "DW CAN 14"},
    {DAX_NETWORK_DW_CAN_15, 68, Can, "DW CAN 15", "DW CAN 15"},
    {DAX_NETWORK_DW_CAN_16, 69, Can, "DW CAN 16", "DW CAN 16"},
    {DAX_NETWORK_LSFT_CAN, 6, LowSpeedCan, "LSFT CAN", "LSFT CAN 01"},
    {DAX_NETWORK_LSFT_CAN2, 35, LowSpeedCan, "LSFT CAN2", "LSFT CAN 02"},
    {DAX_NETWORK_SW_CAN, 7, SingleWireCan, "SW CAN", "SW CAN 01"},
    {DAX_NETWORK_SW_CAN2, 27, SingleWireCan, "SW CAN2", "SW CAN 02"},
    {DAX_NETWORK_LIN, 2, Lin, "LIN", "LIN 01"},
    {DAX_NETWORK_LIN2, 3, Lin, "LIN2", "LIN 02"},
    {DAX_NETWORK_LIN3, 11, Lin, "LIN3", "LIN 03"},
    {DAX_NETWORK_LIN4, 12, Lin, "LIN4", "LIN 04"},
    {DAX_NETWORK_LIN5, 23, Lin, "LIN5", "LIN 05"},
    {DAX_NETWORK_LIN6, 34, Lin, "LIN6", "LIN 06"},
    {DAX_NETWORK_LIN7, 70, Lin, "LIN 07", "LIN 07"},
    {DAX_NETWORK_LIN8, 71, Lin, "LIN 08", "LIN 08"},
    {DAX_NETWORK_LIN9, 93, Lin, "LIN 09", "LIN 09"},
    {DAX_NETWORK_LIN10, 94, Lin, "LIN 10", "LIN 10"},
    {DAX_NETWORK_LIN11, 95, Lin, "LIN 11", "LIN 11"},
    {DAX_NETWORK_LIN12, 96, Lin, "LIN 12", "LIN 12"},
    {DAX_NETWORK_LIN13, 97, Lin, "LIN 13", "LIN 13"},
    {DAX_NETWORK_LIN14, 98, Lin, "LIN 14", "LIN 14"},
    {DAX_NETWORK_LIN15, 99, Lin, "LIN 15", "LIN 15"},
    {DAX_NETWORK_LIN16, 100, Lin, "LIN 16", "LIN 16"},
    {DAX_NETWORK_J1850_VPW, 101, J1850Vpw, "J1850 VPW", "J1850 VPW 01"},
    {DAX_NETWORK_J1708, 102, J1708, "J1708", "J1708 01"},
    {DAX_NETWORK_CGI, 103, Cgi, "CGI", "CGI 01"},
    {DAX_NETWORK_ISO9141, 16, Iso9141, "ISO9141/KW2K", "ISO9141 01"},
    {DAX_NETWORK_ISO9141_2, 17, Iso9141, "ISO9141/KW2K 2", "ISO9141 02"},
    {DAX_NETWORK_ISO9141_3, 18, Iso9141, "ISO9141/KW2K 3", "ISO9141 03"},
    {DAX_NETWORK_ISO9141_4, 19, Iso9141, "ISO9141/KW2K 4", "ISO9141 04"},
    {DAX_NETWORK_FLEXRAY, 50, FlexRay, "FlexRay", "FlexRay 01"},
    {DAX_NETWORK_FLEXRAY2, 51, FlexRay, "FlexRay2", "FlexRay 02"},
    {DAX_NETWORK_FLEXRAY1A, 20, FlexRay, "FlexRay1A", "FlexRay 01A"},
    {DAX_NETWORK_FLEXRAY1B, 26, FlexRay, "FlexRay1B", "FlexRay 01B"},
    {DAX_NETWORK_FLEXRAY2A, 30, FlexRay, "FlexRay2A", "FlexRay 02A"},
    {DAX_NETWORK_FLEXRAY2B, 31, FlexRay, "FlexRay2B", "FlexRay 02B"},
    {DAX_NETWORK_AE_01, 36, AutomotiveEthernet, "OP (BR) ETH1", "AE 01"},
    {DAX_NETWORK_AE_02, 37, AutomotiveEthernet, "OP (BR) ETH2", "AE 02"},
    {DAX_NETWORK_AE_03, 38, AutomotiveEthernet, "OP (BR) ETH3", "AE 03"},
    {DAX_NETWORK_AE_04, 39, AutomotiveEthernet, "OP (BR) ETH4", "AE 04"},
    {DAX_NETWORK_AE_05, 40, AutomotiveEthernet, "OP (BR) ETH5", "AE 05"},
    {DAX_NETWORK_AE_06, 41, AutomotiveEthernet, "OP (BR) ETH6", "AE 06"},
    {DAX_NETWORK_AE_07, 42, AutomotiveEthernet, "OP (BR) ETH7", "AE 07"},
    {DAX_NETWORK_AE_08, 43, AutomotiveEthernet, "OP (BR) ETH8", "AE 08"},
    {DAX_NETWORK_AE_09, 44, AutomotiveEthernet, "OP (BR) ETH9", "AE 09"},
    {DAX_NETWORK_AE_10, 45, AutomotiveEthernet, "OP (BR) ETH10", "AE 10"},
    {DAX_NETWORK_AE_11, 46, AutomotiveEthernet, "OP (BR) ETH11", "AE 11"},
    {DAX_NETWORK_AE_12, 47, AutomotiveEthernet, "OP (BR) ETH12", "AE 12"},
    {DAX_NETWORK_AE_13, 83, AutomotiveEthernet, "OP (BR) ETH13", "AE 13"},
    {DAX_NETWORK_AE_14, 84, AutomotiveEthernet, "OP (BR) ETH14", "AE 14"},
    {DAX_NETWORK_AE_15, 85, AutomotiveEthernet, "OP (BR) ETH15", "AE 15"},
    {DAX_NETWORK_AE_16, 86, AutomotiveEthernet, "OP (BR) ETH16", "AE 16"},
    {DAX_NETWORK_ETHERNET, 29, Ethernet, "Ethernet", "Ethernet 01"},
    {DAX_NETWORK_ETHERNET2, 57, Ethernet, "Ethernet2", "Ethernet 02"},
    {DAX_NETWORK_ETHERNET3, 60, Ethernet, "Ethernet3", "Ethernet 03"},
    {DAX_NETWORK_ETHERNET_DAQ, 28, Ethernet, "Ethernet DAQ", "Ethernet DAQ"},
    {DAX_NETWORK_I2C1, 53, I2c, "I2C1", "I2C 01"},
    {DAX_NETWORK_I2C2, 54, I2c, "I2C2", "I2C 02"},
    {DAX_NETWORK_I2C3, 55, I2c, "I2C3", "I2C 03"},
    {DAX_NETWORK_I2C4, 56, I2c, "I2C4", "I2C 04"},
    {DAX_NETWORK_A2B_01, 58, A2b, "A2B 01", "A2B 01"},
    {DAX_NETWORK_A2B_02, 59, A2b, "A2B 02", "A2B 02"},
    {DAX_NETWORK_WBMS_01, 104, WirelessBms, "WBMS 01", "WBMS 01"},
    {DAX_NETWORK_WBMS_02, 105, WirelessBms, "WBMS 02", "WBMS 02"},
    {DAX_NETWORK_SPI1, 72, Spi, "SPI1", "SPI 01"},
    {DAX_NETWORK_SPI2, 73, Spi, "SPI2", "SPI 02"},
    {DAX_NETWORK_SPI3, 87, Spi, "SPI3", "SPI 03"},
    {DAX_NETWORK_SPI4, 88, Spi, "SPI4", "SPI 04"},
    {DAX_NETWORK_SPI5, 89, Spi, "SPI5", "SPI 05"},
    {DAX_NETWORK_SPI6, 90, Spi, "SPI6", "SPI 06"},
    {DAX_NETWORK_SPI7, 91, Spi, "SPI7", "SPI 07"},
    {DAX_NETWORK_SPI8, 92, Spi, "SPI8", "SPI 08"},
    {DAX_NETWORK_MDIO_01, 75, Mdio, "MDIO 01", "MDIO 01"},
    {DAX_NETWORK_MDIO_02, 76, Mdio, "MDIO 02", "MDIO 02"},
    {DAX_NETWORK_MDIO_03, 77, Mdio, "MDIO 03", "MDIO 03"},
    {DAX_NETWORK_MDIO_04, 78, Mdio, "MDIO 04", "MDIO 04"},
    {DAX_NETWORK_MDIO_05, 79, Mdio, "MDIO 05", "MDIO 05"},
    {DAX_NETWORK_MDIO_06, 80, Mdio, "MDIO 06", "MDIO 06"},
    {DAX_NETWORK_MDIO_07, 81, Mdio, "MDIO 07", "MDIO 07"},
    {DAX_NETWORK_MDIO_08, 82, Mdio, "MDIO 08", "MDIO 08"},
    {DAX_NETWORK_MOST, 106, Most, "MOST", "MOST 01"},
    {DAX_NETWORK_UART, 107, Uart, "UART", "UART 01"},
};

// Every frame is looked up, so each key leads straight to its row. A key that is too large or used twice
// stops the compilation.
template <size_t KeyCount>
class RowIndex {
public:
    template <typename Key>
    consteval explicit RowIndex(Key NetworkDefinition::*key) {
        for (const NetworkDefinition& network : kNetworks) {
            if (std::cmp_less(network.*key, 0)) continue;
            if (rows_.at(network.*key) != nullptr) throw "two networks share a key";
            rows_.at(network.*key) = &network;
        }
    }

    const NetworkDefinition* Find(uint32_t key) const { return key < KeyCount ? rows_[key] : nullptr; }

private:
    std::array<const NetworkDefinition*, KeyCount> rows_{};
};

constexpr RowIndex<571> kById(&NetworkDefinition::id);
constexpr RowIndex<108> kByDeviceIndex(&NetworkDefinition::device_index);

// The plain id of each compact index.
constexpr std::array<NetworkId, 51> kCompactNetworks = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 41, 42, 44, 47, 48, 49, 50, 51, 53,
    88, 72, 80, 90, 91, 92, 61, 62, 63, 64, 65, 66, 67, 68, 81, 82, 83, 84, 93, 69, 52, 96, 97, 98, 99};

// On an expansion module a network has the id compact_base + its compact index, or, when it has no such
// index, wide_base + its plain id.
struct SlotRange {
    uint32_t channel;
    NetworkId compact_base;
    NetworkId wide_base;
};

constexpr SlotRange kSlots[] = {{kSlotAChannel, 100, 4608}, {kSlotBChannel, 200, 8704}};
constexpr NetworkId kWideRangeSize = 4096;

}  // namespace

BitRates NetworkDefinition::DefaultBitRates() const {
    switch (type) {
        case Can:
            return {.nominal = 500'000, .data = 2'000'000};
        case LowSpeedCan:
            return {.nominal = 125'000};
        case SingleWireCan:
            return {.nominal = 33'333};
        case Lin:
            return {.nominal = 19'200};
        case Iso9141:
        case J1850Vpw:
            return {.nominal = 10'400};
        case J1708:
            return {.nominal = 9'600};
        case Cgi:
            return {.nominal = 625'000};
        case FlexRay:
            return {.nominal = 10'000'000};
        case Ethernet:
        case AutomotiveEthernet:
            return {.nominal = 100'000'000};
        case I2c:
            return {.nominal = 100'000};
        case Uart:
            return {.nominal = 115'200};
        default:
            return {};
    }
}

const DefaultNetworkDefinitions& DefaultNetworkDefinitions::Instance() {
    static constexpr DefaultNetworkDefinitions kInstance(kNetworks);
    return kInstance;
}

std::optional<NetworkId> DefaultNetworkDefinitions::FindNetworkIdByName(std::string_view name) const {
    const auto found = std::ranges::find(networks_, name, &NetworkDefinition::name);
    if (found == networks_.end()) return std::nullopt;
    return found->id;
}

const NetworkDefinition* FindNetwork(NetworkId plain_id) {
    return kById.Find(plain_id);
}

NetworkType GetNetworkType(NetworkId id) {
    const NetworkDefinition* network = FindNetwork(SplitNetworkId(id).plain_id);
    return network != nullptr ? network->type : Unknown;
}

std::string_view GetGenericNetworkName(NetworkId plain_id) {
    const NetworkDefinition* network = FindNetwork(plain_id);
    return network != nullptr ? network->generic_name : "Undefined Network";
}

int32_t NetworkIdToDeviceIndex(NetworkId plain_id) {
    const NetworkDefinition* network = FindNetwork(plain_id);
    return network != nullptr ? network->device_index : kNoDeviceIndex;
}

const NetworkDefinition* DeviceIndexToNetworkId(uint32_t device_index) {
    return kByDeviceIndex.Find(device_index);
}

NetworkId DeviceIndexToNetworkIdForSlot(uint32_t device_index, uint32_t channel) {
    const NetworkDefinition* network = DeviceIndexToNetworkId(device_index);
    return network != nullptr ? NetworkIdOnChannel(network->id, channel) : kNoNetwork;
}

NetworkId DeviceIndexToNetworkIdMain(uint32_t device_index) {
    return DeviceIndexToNetworkIdForSlot(device_index, kMainChannel);
}

ChannelNetwork SplitNetworkId(NetworkId id) {
    for (const SlotRange& slot : kSlots) {
        // An id below a base wraps around and so fails the test as well.
        const uint32_t compact = id - slot.compact_base;
        if (compact < kCompactNetworks.size()) return {slot.channel, ZolvIndexToNetid(compact)};
        const uint32_t wide = id - slot.wide_base;
        if (wide < kWideRangeSize) return {slot.channel, wide};
    }
    return {kMainChannel, id};
}

NetworkId NetworkIdOnChannel(NetworkId plain_id, uint32_t channel) {
    for (const SlotRange& slot : kSlots) {
        if (slot.channel != channel) continue;
        const auto compact = ZolvNetidToIndex(plain_id);
        return compact ? slot.compact_base + *compact : slot.wide_base + plain_id;
    }
    return plain_id;
}

std::optional<uint32_t> ZolvNetidToIndex(NetworkId plain_id) {
    const auto* const found = std::ranges::find(kCompactNetworks, plain_id);
    if (found == kCompactNetworks.end()) return std::nullopt;
    return static_cast<uint32_t>(found - kCompactNetworks.begin());
}

NetworkId ZolvIndexToNetid(uint32_t compact_index) {
    return compact_index < kCompactNetworks.size() ? kCompactNetworks[compact_index] : 0;
}

}  // namespace vyrdax
