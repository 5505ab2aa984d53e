// The CRC-32 of IEEE 802.3.
#pragma once

#include <cstdint>

#include "platform/bytes.h"

namespace vyrdax {

// Continues `previous` over `bytes`; a new CRC starts from 0.
uint32_t Crc32(uint32_t previous, ByteView bytes);

}  // namespace vyrdax
