// The settings of the USB bridge's driver that the serial adapters of this family need.
#pragma once

namespace vyrdax {

// Gives each such adapter in the registry its table of baud rates and a latency of 2 ms.
void FixFtdiLatencyTimers();

}  // namespace vyrdax
