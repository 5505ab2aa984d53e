// Between CAN bit rates, their codes and time quanta.
#pragma once

#include <vyrdax/settings/records.h>

#include <cstdint>
#include <optional>

namespace vyrdax {

// Rates are in bit/s, clocks in Hz.
std::optional<uint8_t> CanBitRateCode(uint32_t bit_rate);
std::optional<uint32_t> CanBitRateOfCode(uint8_t code);

// The nearest rate for a bit of 1 + the three segments, in quanta of `brp` + 1 clock cycles. 0 when either
// sum overflows to nothing.
uint32_t CanBitRateFromTiming(uint32_t segment1, uint32_t segment2, uint32_t propagation, uint32_t brp,
                              uint32_t clock);

// By the record's time quanta, whether or not they are in use. For CAN_SETTINGS and SWCAN_SETTINGS.
template <typename Record>
uint32_t CanBitRateFromRecord(const Record& record, uint32_t clock) {
    return CanBitRateFromTiming(record.TqSeg1, record.TqSeg2, record.TqProp, record.BRP, clock);
}

inline uint32_t CanFdDataBitRateFromRecord(const CANFD_SETTINGS& record, uint32_t clock) {
    return CanBitRateFromTiming(record.FDTqSeg1, record.FDTqSeg2, record.FDTqProp, record.FDBRP, clock);
}

// `prescaler` divides the controller's clock, from 1; the rest are counts of time quanta.
struct CanTiming {
    uint32_t prescaler;
    uint32_t segment1;
    uint32_t segment2;
    uint32_t propagation;
    uint32_t sync_jump_width;

    bool operator==(const CanTiming&) const = default;
};

// The timing that gives a controller on `clock` the bits of an SJA1000 with these bus-timing registers.
// Nothing when its prescaler cannot make the same time quantum.
std::optional<CanTiming> CanTimingFromSja1000(uint32_t sja_clock, uint32_t btr0, uint32_t btr1,
                                              uint32_t clock);

}  // namespace vyrdax
