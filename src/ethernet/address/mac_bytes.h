// A MAC address in transmission order.
#pragma once

#include <array>
#include <cstdint>

namespace vyrdax {

using MacBytes = std::array<uint8_t, 6>;

inline constexpr MacBytes kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace vyrdax
