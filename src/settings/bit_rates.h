// Changes and reads one network's bit rate in a settings block. Network ids are plain; rates are in bit/s.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "settings/device_settings.h"

namespace vyrdax {

// Only CAN FD has two; every other network takes either as its one rate.
enum class BitPhase : uint8_t { Nominal, Data };

// Returns the reason of a failure, after which the block is as it was. `j2534` also has a single-wire CAN
// network switch to its high speed by itself.
std::optional<Error> ChangeBitRate(DeviceSettings& settings, NetworkId id, uint32_t bit_rate,
                                   BitPhase phase = BitPhase::Nominal, bool j2534 = false);

struct NetworkBitRate {
    uint32_t rate;
    bool auto_baud = false;
};

// For a CAN network, the rate of its time quanta, whether or not they are in use.
std::optional<NetworkBitRate> GetNetworkBitRate(const DeviceSettings& settings, NetworkId id,
                                                BitPhase phase = BitPhase::Nominal);
// The rate at which the network runs: by its rate code where the record selects that. 0 for an unknown code.
std::optional<uint32_t> GetBitRateInUse(const DeviceSettings& settings, NetworkId id,
                                        BitPhase phase = BitPhase::Nominal);

std::optional<NetworkId> NetworkIdFromName(std::string_view name);
// Each of the four values of `selectable_network` gives up some networks for others on the same pins.
bool IsNetworkAllowedOnChannel(uint32_t channel, NetworkId id);

}  // namespace vyrdax
