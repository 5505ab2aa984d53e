// The XTEA block cipher, used by the authenticity handshake and for firmware images in transit.
#pragma once

#include <array>
#include <cstdint>

#include "platform/bytes.h"

namespace vyrdax {

using XteaBlock = std::array<uint32_t, 2>;
using XteaKey = std::array<uint32_t, 4>;

// The cycle count of every use in the devices.
inline constexpr unsigned kXteaCycles = 64;

void XteaEncipher(unsigned cycles, XteaBlock& block, const XteaKey& key);
void XteaDecipher(unsigned cycles, XteaBlock& block, const XteaKey& key);

// In place over each whole 8 bytes, read as two little-endian halves. A shorter tail stays as it is.
void XteaEncipher(unsigned cycles, MutableByteView bytes, const XteaKey& key);
void XteaDecipher(unsigned cycles, MutableByteView bytes, const XteaKey& key);

}  // namespace vyrdax
