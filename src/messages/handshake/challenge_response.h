// The authenticity handshake: a device, chip or peripheral proves that it holds its model's key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "messages/handshake/xtea.h"
#include "messages/wire/commands.h"  // first, or g++ 12 holds that Command::Challenge shadows the type below
#include "platform/bytes.h"

namespace vyrdax {

using Challenge = std::array<uint8_t, 8>;
using KeyWords = std::array<uint32_t, 2>;

struct HandshakeSecrets {
    XteaKey model_key{};
    KeyWords words{};
};

// The secrets are options without a default. A key is 16 bytes and a word 4, each byte written as two
// hexadecimal digits, in order; every 4 bytes are one word, least significant byte first.
inline constexpr const char* kKeyWordOptions[] = {"HandshakeWord1", "HandshakeWord2"};
// "HandshakeKey" and the model byte in decimal.
std::string HandshakeKeyOption(uint8_t model);

// Each gives nothing, and logs the option's name, when an option is missing or malformed.
std::optional<KeyWords> ReadKeyWords();
std::optional<HandshakeSecrets> ReadHandshakeSecrets(uint8_t model);
bool WriteHandshakeSecrets(uint8_t model, const HandshakeSecrets& secrets);

// The key of one individual: it wraps the challenge, and the image data that is sent to that chip.
constexpr XteaKey IdentityKey(uint64_t identity, const KeyWords& words) {
    return {static_cast<uint32_t>(identity), static_cast<uint32_t>(identity >> 32), words[0], words[1]};
}

// The host's side.
class DeviceChallengeResponse {
public:
    // With the model's secrets from the options.
    DeviceChallengeResponse(uint64_t identity, uint8_t model);
    DeviceChallengeResponse(uint64_t identity, const HandshakeSecrets& secrets);

    // The bytes to send. Nothing when a secret is missing or the system has no randomness to give.
    std::optional<Challenge> MakeRandomChallenge();
    // Whether `answer` is the right one to the latest challenge.
    bool CheckResponse(ByteView answer) const;

private:
    uint64_t identity_;
    std::optional<HandshakeSecrets> secrets_;
    std::optional<Challenge> expected_;
};

// The device's side: the answer that a holder of the secrets gives.
Challenge AnswerChallenge(Challenge challenge, uint64_t identity, const HandshakeSecrets& secrets);

}  // namespace vyrdax
