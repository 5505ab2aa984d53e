// The table of networks, and the three ways a network is numbered:
//
// - the network id of the C interface (DAX_NETWORK_*). On the main unit it is the "plain" id; the same bus on
//   an expansion (Zolv) module has a derived id;
// - the compact index, from which most derived ids are made;
// - the device index, the firmware's own numbering, in which a model lists its networks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <vyrdax/networks.h>

namespace vyrdax {

using NetworkId = uint32_t;

inline constexpr NetworkId kNoNetwork = 0xFFFF;
inline constexpr int32_t kNoDeviceIndex = -1;

// The expansion channels: the main unit and the modules in its two slots.
inline constexpr uint32_t kMainChannel = 0;
inline constexpr uint32_t kSlotAChannel = 1;
inline constexpr uint32_t kSlotBChannel = 2;
inline constexpr uint32_t kChannelCount = 3;

enum class NetworkType : uint8_t {
    Unknown,
    Device,
    Can,
    LowSpeedCan,
    SingleWireCan,
    Lin,
    Iso9141,
    J1850Vpw,
    J1708,
    Cgi,
    FlexRay,
    Ethernet,
    AutomotiveEthernet,
    I2c,
    A2b,
    Spi,
    Mdio,
    WirelessBms,
    Most,
    Uart,
};

constexpr bool IsCan(NetworkType type) {
    return type == NetworkType::Can || type == NetworkType::LowSpeedCan || type == NetworkType::SingleWireCan;
}

constexpr bool IsEthernet(NetworkType type) {
    return type == NetworkType::Ethernet || type == NetworkType::AutomotiveEthernet;
}

// In bit/s; 0 where the bus has no such rate.
struct BitRates {
    uint32_t nominal = 0;
    uint32_t data = 0;  // the data phase of CAN FD
};

struct NetworkDefinition {
    NetworkId id;
    int32_t device_index;
    NetworkType type;
    std::string_view name;          // "HS CAN": the label in settings
    std::string_view generic_name;  // "DW CAN 01": the label in error texts

    BitRates DefaultBitRates() const;
};

// Every known network, family by family.
class DefaultNetworkDefinitions {
public:
    static const DefaultNetworkDefinitions& Instance();

    std::span<const NetworkDefinition> All() const { return networks_; }
    std::optional<NetworkId> FindNetworkIdByName(std::string_view name) const;

private:
    constexpr explicit DefaultNetworkDefinitions(std::span<const NetworkDefinition> networks)
        : networks_(networks) {}

    std::span<const NetworkDefinition> networks_;
};

// Null for an unknown id. Takes constant time, as do the other lookups by number.
const NetworkDefinition* FindNetwork(NetworkId plain_id);
// Takes the ids of expansion modules too.
NetworkType GetNetworkType(NetworkId id);
// "Undefined Network" for an unknown id.
std::string_view GetGenericNetworkName(NetworkId plain_id);

// kNoDeviceIndex when the network has none.
int32_t NetworkIdToDeviceIndex(NetworkId plain_id);
// The network's id and type; null for an unknown index.
const NetworkDefinition* DeviceIndexToNetworkId(uint32_t device_index);
// kNoNetwork for an unknown index.
NetworkId DeviceIndexToNetworkIdForSlot(uint32_t device_index, uint32_t channel);
NetworkId DeviceIndexToNetworkIdMain(uint32_t device_index);

struct ChannelNetwork {
    uint32_t channel;
    NetworkId plain_id;

    bool operator==(const ChannelNetwork&) const = default;
};

// The expansion channel and plain id of any network id.
ChannelNetwork SplitNetworkId(NetworkId id);
// The inverse. Any channel but the two slots leaves the id as it is.
NetworkId NetworkIdOnChannel(NetworkId plain_id, uint32_t channel);

std::optional<uint32_t> ZolvNetidToIndex(NetworkId plain_id);
// 0 for an index above 50.
NetworkId ZolvIndexToNetid(uint32_t compact_index);

}  // namespace vyrdax
