// A repair for analog devices whose USB bridge was programmed not to show its serial number.
#pragma once

#include "transports/usb/d2xx_interface.h"

namespace vyrdax {

// Switches the serial number on in each such device, and makes it enumerate anew. Gives the status of the
// first EEPROM read or write that failed, and otherwise that of the last call to the bridge's library.
d2xx::Status FixdaxAnalogDevice();

}  // namespace vyrdax
