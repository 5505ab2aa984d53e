// Where the stand-in bridge libraries (sim/vendor/) find their devices under VYRDAX_ROOT.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/paths.h"

namespace vyrdax::sim {

// Each is a Pty.
inline std::string D2xxNode(const std::string& serial_text) {
    return os::SystemPath("/dev/d2xx/" + serial_text);
}
inline std::string D3xxNode(const std::string& serial_text, uint32_t pair = 0) {
    return os::SystemPath("/dev/d3xx/" + serial_text + '.' + std::to_string(pair));
}

// A file that holds one BridgeEeprom. Without it, reading the EEPROM fails.
inline std::string D2xxEepromFile(const std::string& serial_text) {
    return os::SystemPath("/dev/d2xx-eeprom-" + serial_text);
}

struct BridgeEeprom {
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
    uint8_t serial_number_enable = 0;
    uint8_t serial_number_enable_r = 0;
    uint8_t write_protected = 0;
    uint8_t enumerations = 0;  // counts the cycles of the port
};

// The stand-ins' status for a device that is absent, held or gone, and for whatever else they refuse.
inline constexpr uint32_t kBridgeFailure = 4;

}  // namespace vyrdax::sim
