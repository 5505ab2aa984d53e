// The numbers of the Zeb models' bootloader mode, and of the ZebOrla2 peripheral's bootloader behind it.
// docs/zeb-updates.md shows the exchanges.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "catalogue/chips.h"

namespace vyrdax::zeb {

enum class Code : uint8_t {
    GetInfo = 0x01,
    RunApplication = 0x02,
    BeginDownload = 0x03,
    DownloadData = 0x04,
    EndDownload = 0x05,
    ProgramFlash = 0x06,
    ReadDownloadedLength = 0x07,
    ReadProgrammedLength = 0x08,
    Authenticate = 0x09,
    SanityCheck = 0x0A,
    VerifyChecksum = 0x0B,
    CheckVersion = 0x0F,
};

// Byte 1 of a reply.
inline constexpr uint8_t kAccepted = 1;

// Follows the application's command to enter the bootloader.
inline constexpr std::array<uint8_t, 2> kEnterFollowUp = {0x41, 0x41};
// A device that answers so takes each command behind this marker and a u16 length.
inline constexpr std::array<uint8_t, 6> kModeReply = {0xA0, 0x01, 0xAA, 0xAA, 0x55, 0x55};
inline constexpr uint32_t kPrefixMarker = 0x5555AAAA;
inline constexpr size_t kPrefixSize = 6;

// The most firmware bytes in one command, where it has no prefix.
inline constexpr size_t kChunkSize = 1486;
inline constexpr size_t kChecksumSize = 4;

// Sent with the sub-codes 1 and 2. Between them they put every bit of every byte in both states.
inline constexpr uint64_t kSanityPatterns[] = {0x55AA55AA00FF00FF, 0xAA55AA55FF00FF00};

// These write each chunk as it comes and acknowledge it; all others program their flash after the download.
constexpr bool IsWrittenDirectly(ChipId id) {
    return id == chip::kBrunnelUsb || id == chip::kBrunnelUsbZ7010 || id == chip::kBrunnelUsbZ7007s;
}

// The sub-commands of the application's pass-through command.
enum class PeripheralCode : uint8_t {
    RunApplication = 0x01,
    EnterBootloader = 0x02,
    Info = 0x12,
    Authenticate = 0x13,
    Write = 0x14,
    Validate = 0x16,
    Erase = 0x20,
    State = 0xAD,
};

enum class PeripheralState : uint8_t { Unknown = 0, Application = 0xAF, Bootloader = 0xFE };

// The state follows these.
inline constexpr std::array<uint8_t, 4> kStateReply = {0xAD, 0x01, 0xAA, 0x55};
// Byte 2 of the peripheral's other replies.
inline constexpr uint8_t kPeripheralAccepted = 0x77;
// A record goes out in two frames, a half in each.
inline constexpr size_t kPeripheralRecordSize = 2048;

}  // namespace vyrdax::zeb
