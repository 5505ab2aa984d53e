// A set of enabled networks, one bit each, in the two words that device settings hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vyrdax {

// Beyond the two words, reads give 0 and writes do nothing.
class DeviceNetworkEnables {
public:
    static constexpr size_t kWordCount = 2;

    constexpr DeviceNetworkEnables() = default;
    constexpr explicit DeviceNetworkEnables(uint64_t word0, uint64_t word1 = 0) : words_{word0, word1} {}

    constexpr uint64_t GetWord(uint32_t index) const { return index < kWordCount ? words_[index] : 0; }
    constexpr void SetWord(uint32_t index, uint64_t value) {
        if (index < kWordCount) words_[index] = value;
    }

    constexpr bool TestBit(uint16_t bit) const { return (GetWord(bit / 64) & Mask(bit)) != 0; }
    constexpr void SetBit(uint16_t bit) { SetWord(bit / 64, GetWord(bit / 64) | Mask(bit)); }
    constexpr void ClearBit(uint16_t bit) { SetWord(bit / 64, GetWord(bit / 64) & ~Mask(bit)); }

    constexpr bool IsAnySet() const { return words_[0] != 0 || words_[1] != 0; }
    constexpr void Reset() { words_ = {}; }

private:
    static constexpr uint64_t Mask(uint16_t bit) { return uint64_t{1} << bit % 64; }

    std::array<uint64_t, kWordCount> words_{};
};

// Takes a device network index, where a negative one stands for none.
constexpr bool TestNetworkEnableBit(const DeviceNetworkEnables& enables, int16_t index) {
    return enables.TestBit(static_cast<uint16_t>(index));
}

constexpr size_t GetNetworkEnableWordCount(const DeviceNetworkEnables& /*enables*/) {
    return DeviceNetworkEnables::kWordCount;
}

}  // namespace vyrdax
