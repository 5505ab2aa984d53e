#include "platform/os/block_cipher.h"

#include <mbedtls/aes.h>

#include <algorithm>

namespace vyrdax::os {
namespace {

constexpr size_t kBlock = 16;

class Aes {
public:
    Aes() { mbedtls_aes_init(&context_); }
    Aes(const Aes&) = delete;
    Aes& operator=(const Aes&) = delete;
    ~Aes() { mbedtls_aes_free(&context_); }

    // In place: mbed TLS allows the input and the output to be the same.
    bool Run(const CipherKey& key, int mode, std::span<uint8_t> data) {
        std::array<uint8_t, kBlock> iv{};
        const int keyed = mode == MBEDTLS_AES_ENCRYPT ? mbedtls_aes_setkey_enc(&context_, key.data(), 128)
                                                      : mbedtls_aes_setkey_dec(&context_, key.data(), 128);
        return keyed == 0 &&
               mbedtls_aes_crypt_cbc(&context_, mode, data.size(), iv.data(), data.data(), data.data()) == 0;
    }

private:
    mbedtls_aes_context context_;
};

}  // namespace

std::optional<size_t> DecryptInPlace(const CipherKey& key, std::span<uint8_t> data) {
    if (data.empty() || data.size() % kBlock != 0 || !Aes().Run(key, MBEDTLS_AES_DECRYPT, data))
        return std::nullopt;
    const size_t padding = data.back();
    if (padding == 0 || padding > kBlock) return std::nullopt;
    const auto tail = data.last(padding);
    if (!std::ranges::all_of(tail, [&](uint8_t byte) { return byte == padding; })) return std::nullopt;
    return data.size() - padding;
}

std::optional<size_t> EncryptInPlace(const CipherKey& key, std::span<uint8_t> buffer, size_t length) {
    const size_t padded = (length / kBlock + 1) * kBlock;
    if (length > buffer.size() || padded > buffer.size()) return std::nullopt;
    std::fill(buffer.begin() + static_cast<ptrdiff_t>(length),
              buffer.begin() + static_cast<ptrdiff_t>(padded), static_cast<uint8_t>(padded - length));
    if (!Aes().Run(key, MBEDTLS_AES_ENCRYPT, buffer.first(padded))) return std::nullopt;
    return padded;
}

}  // namespace vyrdax::os
