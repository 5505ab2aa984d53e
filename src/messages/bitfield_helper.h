// A set of numbered bits held in 32-bit words, as a device reports its features.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyrdax {

class BitfieldHelper {
public:
    BitfieldHelper() : BitfieldHelper(4) {}
    explicit BitfieldHelper(size_t word_count) : words_(word_count) {}

    void Assign(const BitfieldHelper& other) { words_ = other.words_; }

    // A word beyond the set is not stored.
    void SetWord(size_t index, uint32_t word) {
        if (index < words_.size()) words_[index] = word;
    }

    // A bit beyond the set is clear.
    bool TestBit(uint16_t bit) const {
        const size_t index = bit / 32U;
        return index < words_.size() && (words_[index] >> bit % 32U & 1U) != 0;
    }

private:
    std::vector<uint32_t> words_;
};

}  // namespace vyrdax
