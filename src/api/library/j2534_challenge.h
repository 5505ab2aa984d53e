// The challenge of the J2534 command export, through which a pass-through layer checks that it talks to this
// library.
#pragma once

#include <cstdint>
#include <span>

namespace vyrdax {

// Decrypts the decimal number in `buffer`, adds the addend and encrypts the sum in its place. False for an
// unknown key, for text that does not decrypt, and for an answer that does not fit.
bool J2534ChallengeResponse(std::span<uint8_t> buffer, uint64_t key_value);

}  // namespace vyrdax
