// The unlock that restarts a node into its bootloader: the node sends two challenge bytes and takes back the
// two that a holder of the unlock key computes from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "messages/handshake/xtea.h"

namespace vyrdax {

using NodeUnlockBytes = std::array<uint8_t, 2>;

// A secret option of 16 bytes, with no default.
inline constexpr std::string_view kNodeUnlockKeyOption = "CanNodeUnlockKey";

// The first two bytes of the block [challenge, six zeros] enciphered under the key.
NodeUnlockBytes AnswerNodeChallenge(NodeUnlockBytes challenge, const XteaKey& key);
// With the key of the options. Nothing, and the logs name the option, when it is missing.
std::optional<NodeUnlockBytes> AnswerNodeChallenge(NodeUnlockBytes challenge);

std::optional<XteaKey> ReadNodeUnlockKey();

}  // namespace vyrdax
