// The requests of the image-transfer service, which the running firmware of the newer models hosts.
// docs/zeb-updates.md shows the exchanges.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

#include "catalogue/chips.h"

namespace vyrdax {

// A chip may hold several images, as a model with two SFP modules of a kind does.
struct ImageSlot {
    ChipId chip_id = 0;
    uint8_t index = 0;

    auto operator<=>(const ImageSlot&) const = default;
};

enum class TransferOperation : uint8_t {
    Write = 0,
    Erase = 1,
    ContinueErase = 2,
    CommitAll = 3,
    HostVersion = 5,
    Validate = 6,
    Commit = 7,
    AgentVersion = 8,
    ImageVersion = 9,
    Reserved = 0xFB,
};

// The targets of the operations that concern no single chip.
inline constexpr ImageSlot kAllImages = {.chip_id = 0xFFFFFFFF};
inline constexpr ImageSlot kTransferService = {.chip_id = 0xDEADBEEF};

inline constexpr size_t kMaxTransferBlock = 2048;

}  // namespace vyrdax
