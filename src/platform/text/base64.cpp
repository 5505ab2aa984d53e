#include "platform/text/base64.h"

#include <mbedtls/base64.h>

namespace vyrdax {
namespace {

// The encoder and the decoder of mbed TLS are called alike.
Bytes Convert(decltype(mbedtls_base64_encode)& convert, ByteView input, size_t capacity) {
    Bytes output(capacity);
    size_t length = 0;
    if (convert(output.data(), output.size(), &length, input.data(), input.size()) != 0) return {};
    output.resize(length);
    return output;
}

Bytes WithKey(Bytes bytes, std::string_view key) {
    for (size_t i = 0; i < bytes.size() && !key.empty(); ++i)
        bytes[i] ^= static_cast<uint8_t>(key[i % key.size()]);
    return bytes;
}

}  // namespace

std::string Base64Encode(ByteView bytes) {
    const size_t with_terminator = (bytes.size() + 2) / 3 * 4 + 1;
    return std::string(AsText(Convert(mbedtls_base64_encode, bytes, with_terminator)));
}

Bytes Base64Decode(std::string_view text) {
    return Convert(mbedtls_base64_decode, AsBytes(text), (text.size() + 3) / 4 * 3);
}

std::u16string Base64EncodeWithKey(ByteView bytes, std::string_view key) {
    return Base64EncodeToWString(WithKey({bytes.begin(), bytes.end()}, key));
}

Bytes Base64DecodeWithKey(std::string_view text, std::string_view key) {
    return WithKey(Base64Decode(text), key);
}

}  // namespace vyrdax
