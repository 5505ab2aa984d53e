// Reads Intel HEX files that hold a microcontroller's program (extended address 0000) and its EEPROM
// (extended address 00F0). Data before the first extended address belongs to both.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vyrdax {

enum class HexResult : int32_t {
    Ok = 1,
    CannotOpen = -1,
    BadChecksum = -2,  // Also for a record that is cut short or not hexadecimal.
    BadAddress = -3,   // An unknown extended address, or data outside the image.
};

// What the file does not set is 0xFF. Only the EEPROM reader verifies checksums.
HexResult ReadHexEepromImage(std::string_view path, std::span<uint8_t, 256> image);
HexResult ReadHexProgramImage(std::string_view path, std::span<uint8_t, 65536> image);

// Turns ":0100000055AA" into "01 0000 00 55 AA". A line of fewer than three characters becomes empty.
std::string SpaceHexRecord(std::string_view line);

}  // namespace vyrdax
