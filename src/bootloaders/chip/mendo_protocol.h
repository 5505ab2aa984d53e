// The numbers of the Mendo protocol, which a chip's bootloader speaks. docs/bootloaders.md has the requests.
#pragma once

#include <cstdint>

#include "catalogue/chips.h"
#include "platform/clock.h"

namespace vyrdax {

enum class MendoCommand : uint8_t {
    GetInfo = 0x12,
    Authenticate = 0x13,
    WriteSector = 0x14,
    Finish = 0x15,
    ValidateApplication = 0x16,
    WriteParameterBlock = 0x17,
    ReadParameterBlock = 0x18,
    ReadBlock = 0x19,
    Erase = 0x20,
    RunApplication = 0x21,
    GetVersion = 0x22,
    ControlWord = 0x26,
    CheckCompatibility = 0x27,
};

// In an information reply, in place of a chip id: the chip is the one that was addressed.
inline constexpr uint8_t kNoChipIdGiven = 0x55;

// Of the address in a sector write, from the command byte.
inline constexpr size_t kSectorAddressOffset = 4;
inline constexpr Milliseconds kSectorWriteTimeout = 10s;

constexpr bool TakesPlainImage(ChipId id) {
    return id == chip::kTalmo2Zchip || id == chip::kZolvZchip;
}

}  // namespace vyrdax
