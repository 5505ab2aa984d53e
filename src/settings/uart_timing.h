// Between baud rates and the divisors of the UARTs that run LIN and K-line networks.
#pragma once

#include <cstdint>

namespace vyrdax {

// A plain generator divides its clock by 16, or by 4 with `brgh`, and then by the divisor plus one. A
// fractional one takes the divisor in sixteenths and ignores `brgh`.
struct UartClock {
    uint32_t frequency;
    bool fractional;
};

struct UartDivisor {
    uint32_t divisor;
    bool brgh;

    bool operator==(const UartDivisor&) const = default;
};

uint32_t UartBaudRate(uint32_t divisor, bool brgh, UartClock clock);
// 0 for a baud rate of 0.
uint32_t UartDivisorFor(uint32_t baud, bool brgh, UartClock clock);
// The wanted rate over the one that its divisor gives, minus one; 100 when the divisor is 0.
float UartBaudError(uint32_t baud, bool brgh, UartClock clock);
// The better of the two ranges; the low one when they are equally good.
UartDivisor UartBaudDivisor(uint32_t baud, UartClock clock);

}  // namespace vyrdax
