#include "api/library/j2534_challenge.h"

#include <vyrdax/j2534.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "platform/options/options.h"
#include "platform/os/block_cipher.h"

namespace vyrdax {
namespace {

std::optional<os::CipherKey> KeyOfHandle(uint64_t key_value) {
    if (key_value < DAX_J2534_KEY_HANDLE_OFFSET) return std::nullopt;
    const auto key = ReadSecretOption("J2534Key" + std::to_string(key_value - DAX_J2534_KEY_HANDLE_OFFSET),
                                      sizeof(os::CipherKey));
    if (!key) return std::nullopt;
    os::CipherKey cipher_key{};
    std::ranges::copy(*key, cipher_key.begin());
    return cipher_key;
}

// As the C runtime reads a long of 32 bits: blanks, a sign, digits up to the first other character, and the
// limits of the type for a number beyond them.
int64_t ParseDecimal(std::span<const uint8_t> text) {
    auto next =
        std::ranges::find_if_not(text, [](uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    bool negative = false;
    if (next != text.end() && (*next == '-' || *next == '+')) negative = *next++ == '-';
    int64_t value = 0;
    for (; next != text.end() && *next >= '0' && *next <= '9'; ++next) {
        value =
            std::min<int64_t>(value * 10 + (*next - '0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
    }
    value = negative ? -value : value;
    return std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
}

}  // namespace

bool J2534ChallengeResponse(std::span<uint8_t> buffer, uint64_t key_value) {
    const auto key = KeyOfHandle(key_value);
    if (!key) return false;
    const auto plain_length = os::DecryptInPlace(*key, buffer);
    if (!plain_length) return false;

    const std::string answer = std::to_string(ParseDecimal(buffer.first(*plain_length)) + DAX_J2534_ADDEND);
    if (answer.size() + 1 > buffer.size()) return false;
    std::ranges::fill(buffer, 0);
    std::ranges::copy(answer, buffer.begin());
    return os::EncryptInPlace(*key, buffer, answer.size() + 1).has_value();
}

}  // namespace vyrdax
