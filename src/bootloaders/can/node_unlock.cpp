#include "bootloaders/can/node_unlock.h"

#include "platform/options/options.h"

namespace vyrdax {

NodeUnlockBytes AnswerNodeChallenge(NodeUnlockBytes challenge, const XteaKey& key) {
    std::array<uint8_t, 8> block{challenge[0], challenge[1]};
    XteaEncipher(kXteaCycles, block, key);
    return {block[0], block[1]};
}

std::optional<NodeUnlockBytes> AnswerNodeChallenge(NodeUnlockBytes challenge) {
    const auto key = ReadNodeUnlockKey();
    if (!key) return std::nullopt;
    return AnswerNodeChallenge(challenge, *key);
}

std::optional<XteaKey> ReadNodeUnlockKey() {
    XteaKey key{};
    const auto secret = ReadSecretOption(kNodeUnlockKeyOption, sizeof key);
    if (!secret) return std::nullopt;
    ByteReader reader(*secret);
    for (uint32_t& word : key) word = reader.U32Le().value_or(0);
    return key;
}

}  // namespace vyrdax
