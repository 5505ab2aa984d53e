// Makes a device behind a USB bridge re-enumerate, as if it had been replugged.
#pragma once

#include <cstdint>

namespace vyrdax {

// False when the bridge's library cannot be loaded or knows no device with this decimal serial number.
bool CycleUsbPort(int32_t serial_number);

}  // namespace vyrdax
