#include "messages/handshake/xtea.h"

namespace vyrdax {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9;

constexpr uint32_t Mix(uint32_t half) {
    return (half << 4 ^ half >> 5) + half;
}

template <typename Transform>
void ForEachBlock(MutableByteView bytes, Transform&& transform) {
    for (; bytes.size() >= sizeof(XteaBlock); bytes = bytes.subspan(sizeof(XteaBlock))) {
        ByteReader reader(bytes);
        XteaBlock block = {reader.U32Le().value_or(0), reader.U32Le().value_or(0)};
        transform(block);
        for (size_t i = 0; i < sizeof(XteaBlock); ++i)
            bytes[i] = static_cast<uint8_t>(block[i / 4] >> 8 * (i % 4));
    }
}

}  // namespace

void XteaEncipher(unsigned cycles, XteaBlock& block, const XteaKey& key) {
    for (uint32_t sum = 0; cycles > 0; --cycles) {
        block[0] += Mix(block[1]) ^ (sum + key[sum & 3]);
        sum += kDelta;
        block[1] += Mix(block[0]) ^ (sum + key[sum >> 11 & 3]);
    }
}

void XteaDecipher(unsigned cycles, XteaBlock& block, const XteaKey& key) {
    for (uint32_t sum = kDelta * cycles; cycles > 0; --cycles) {
        block[1] -= Mix(block[0]) ^ (sum + key[sum >> 11 & 3]);
        sum -= kDelta;
        block[0] -= Mix(block[1]) ^ (sum + key[sum & 3]);
    }
}

void XteaEncipher(unsigned cycles, MutableByteView bytes, const XteaKey& key) {
    ForEachBlock(bytes, [&](XteaBlock& block) { XteaEncipher(cycles, block, key); });
}

void XteaDecipher(unsigned cycles, MutableByteView bytes, const XteaKey& key) {
    ForEachBlock(bytes, [&](XteaBlock& block) { XteaDecipher(cycles, block, key); });
}

}  // namespace vyrdax
