// How the stand-in FPGA library, which may be in another process, reaches a simulated device: one datagram on
// the loopback interface each way for each call.
//
// Request: u8 FpgaCall, u32 first and u32 second argument, image. Reply: i32 result, u32 I/O word.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/paths.h"

namespace vyrdax::sim {

enum class FpgaCall : uint8_t {
    Open,     // device type
    Load,     // image
    SetLine,  // line, value
    GetIo,
    SetIo,     // word
    FlashAce,  // chip id, whether it is the device's core, image
};

// Holds the device's port, in decimal.
inline std::string FpgaPortFile(uint32_t serial_number) {
    return os::SystemPath("/fpga-" + std::to_string(serial_number));
}

}  // namespace vyrdax::sim
