#include "settings/uart_timing.h"

#include <cmath>

namespace vyrdax {
namespace {

constexpr float kHopelessError = 100;

uint32_t Oversampling(bool brgh) {
    return brgh ? 4 : 16;
}

}  // namespace

uint32_t UartBaudRate(uint32_t divisor, bool brgh, UartClock clock) {
    if (clock.fractional) return divisor == 0 ? 0 : clock.frequency / divisor;
    return static_cast<uint32_t>(clock.frequency / Oversampling(brgh) / (uint64_t{divisor} + 1));
}

uint32_t UartDivisorFor(uint32_t baud, bool brgh, UartClock clock) {
    if (baud == 0) return 0;
    const uint32_t cycles = clock.frequency / baud;
    if (clock.fractional) return cycles;
    const uint32_t periods = cycles / Oversampling(brgh);
    return periods == 0 ? 1 : periods - 1;
}

float UartBaudError(uint32_t baud, bool brgh, UartClock clock) {
    const uint32_t divisor = UartDivisorFor(baud, brgh, clock);
    if (divisor == 0) return kHopelessError;
    return static_cast<float>(baud) / static_cast<float>(UartBaudRate(divisor, brgh, clock)) - 1;
}

UartDivisor UartBaudDivisor(uint32_t baud, UartClock clock) {
    const bool brgh =
        std::abs(UartBaudError(baud, false, clock)) > std::abs(UartBaudError(baud, true, clock));
    return {UartDivisorFor(baud, brgh, clock), brgh};
}

}  // namespace vyrdax
