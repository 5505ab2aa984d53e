// One network's bit rates and CAN FD options. Each operation reads the device's settings afresh, and a
// failure sets the last error. Rates are in bit/s.
#pragma once

#include <cstdint>
#include <optional>

#include "driver/dravik.h"

namespace vyrdax {

// `options` are DAX_BIT_RATE_* bits. A network that the model lacks changes nothing and succeeds.
// `j2534_mode` marks a call through the J2534 command export.
bool SetNetworkBitRateEx(cvyrDravik& driver, NetworkId network_id, uint32_t bit_rate, bool j2534_mode,
                         uint32_t options);
// The nominal and the data-phase rate, neither of them stored.
bool SetNetworkBitRate(cvyrDravik& driver, NetworkId network_id, uint32_t bit_rate, bool j2534_mode = false);
bool SetNetworkFDBitRate(cvyrDravik& driver, NetworkId network_id, uint32_t bit_rate,
                         bool j2534_mode = false);

std::optional<uint32_t> GetBaudRate(cvyrDravik& driver, NetworkId network_id);
std::optional<uint32_t> GetFDBaudRate(cvyrDravik& driver, NetworkId network_id);

// The format is the network's `FDMode`. The setters do not store.
std::optional<uint8_t> GetCANFDFormat(cvyrDravik& driver, NetworkId network_id);
bool SetCANFDFormat(cvyrDravik& driver, NetworkId network_id, uint8_t format);
std::optional<bool> GetCANFDTermination(cvyrDravik& driver, NetworkId network_id);
bool SetCANFDTermination(cvyrDravik& driver, NetworkId network_id, bool on);

}  // namespace vyrdax
