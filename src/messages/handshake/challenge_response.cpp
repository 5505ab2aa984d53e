#include "messages/handshake/challenge_response.h"

#include <algorithm>

#include "platform/options/options.h"
#include "platform/os/random.h"

namespace vyrdax {
namespace {

bool ReadWords(std::string_view option, std::span<uint32_t> words) {
    const auto secret = ReadSecretOption(option, words.size_bytes());
    if (!secret) return false;
    ByteReader reader(*secret);
    for (uint32_t& word : words) word = reader.U32Le().value_or(0);
    return true;
}

bool WriteWords(std::string_view option, std::span<const uint32_t> words) {
    ByteWriter secret;
    for (const uint32_t word : words) secret.U32Le(word);
    return WriteSecretOption(option, secret.View());
}

}  // namespace

std::string HandshakeKeyOption(uint8_t model) {
    return "HandshakeKey" + std::to_string(model);
}

std::optional<KeyWords> ReadKeyWords() {
    KeyWords words{};
    for (size_t i = 0; i < words.size(); ++i) {
        if (!ReadWords(kKeyWordOptions[i], std::span(words).subspan(i, 1))) return std::nullopt;
    }
    return words;
}

std::optional<HandshakeSecrets> ReadHandshakeSecrets(uint8_t model) {
    XteaKey key{};
    if (!ReadWords(HandshakeKeyOption(model), key)) return std::nullopt;
    const auto words = ReadKeyWords();
    if (!words) return std::nullopt;
    return HandshakeSecrets{.model_key = key, .words = *words};
}

bool WriteHandshakeSecrets(uint8_t model, const HandshakeSecrets& secrets) {
    const std::span words(secrets.words);
    return WriteWords(HandshakeKeyOption(model), secrets.model_key) &&
           WriteWords(kKeyWordOptions[0], words.first(1)) && WriteWords(kKeyWordOptions[1], words.last(1));
}

DeviceChallengeResponse::DeviceChallengeResponse(uint64_t identity, uint8_t model)
    : identity_(identity), secrets_(ReadHandshakeSecrets(model)) {}

DeviceChallengeResponse::DeviceChallengeResponse(uint64_t identity, const HandshakeSecrets& secrets)
    : identity_(identity), secrets_(secrets) {}

std::optional<Challenge> DeviceChallengeResponse::MakeRandomChallenge() {
    expected_.reset();
    Challenge challenge{};
    if (!secrets_ || !os::FillRandom(challenge)) return std::nullopt;
    expected_ = challenge;
    XteaEncipher(kXteaCycles, challenge, secrets_->model_key);
    XteaEncipher(kXteaCycles, challenge, IdentityKey(identity_, secrets_->words));
    return challenge;
}

bool DeviceChallengeResponse::CheckResponse(ByteView answer) const {
    return expected_ && std::equal(answer.begin(), answer.end(), expected_->begin(), expected_->end());
}

Challenge AnswerChallenge(Challenge challenge, uint64_t identity, const HandshakeSecrets& secrets) {
    XteaDecipher(kXteaCycles, challenge, IdentityKey(identity, secrets.words));
    XteaDecipher(kXteaCycles, challenge, secrets.model_key);
    return challenge;
}

}  // namespace vyrdax
