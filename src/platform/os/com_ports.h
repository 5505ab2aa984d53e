// The map between COM port numbers and terminals. It is fixed, so all processes and users agree on it:
// ttyS0 is port 1, ttyUSB0 port 33 and ttyACM0 port 144, up to port 254.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/tty.h"

namespace vyrdax::os {

// From a name such as "ttyACM0". 0 for a terminal that has no number.
uint32_t ComPortOfTty(std::string_view name);
std::optional<std::string> ComPortPath(uint32_t port);

// Null as for OpenTty.
std::unique_ptr<Tty> OpenComPort(uint32_t port);

// What a user of COM ports takes in place of OpenComPort, so that a test can hand it a terminal of its own.
using ComPortOpener = std::function<std::unique_ptr<Tty>(uint32_t port)>;

}  // namespace vyrdax::os
