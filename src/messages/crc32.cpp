#include "messages/crc32.h"

#include <zlib.h>

namespace vyrdax {

uint32_t Crc32(uint32_t previous, ByteView bytes) {
    // zlib takes a null pointer, which an empty view may hold, as a request for the start value.
    if (bytes.empty()) return previous;
    return static_cast<uint32_t>(crc32_z(previous, bytes.data(), bytes.size()));
}

}  // namespace vyrdax
