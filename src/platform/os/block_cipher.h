// AES-128 in CBC mode with PKCS #7 padding and a zero IV, in place in the caller's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vyrdax::os {

using CipherKey = std::array<uint8_t, 16>;

// The length of the plain text that is left at the start of `data`; nothing for a text that is not a whole
// number of blocks or whose padding is wrong.
std::optional<size_t> DecryptInPlace(const CipherKey& key, std::span<uint8_t> data);
// Encrypts the first `length` bytes of `buffer` and returns the length of the cipher text; nothing when that
// does not fit into the buffer.
std::optional<size_t> EncryptInPlace(const CipherKey& key, std::span<uint8_t> buffer, size_t length);

}  // namespace vyrdax::os
