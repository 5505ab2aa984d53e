#include "settings/can_timing.h"

#include <algorithm>
#include <iterator>

namespace vyrdax {
namespace {

struct RateCode {
    uint32_t rate;
    uint8_t code;
};

// Code 11 has two spellings; it reads back as the first.
constexpr RateCode kRateCodes[] = {
    {20'000, DAX_CAN_RATE_20000},      {33'333, DAX_CAN_RATE_33333},      {50'000, DAX_CAN_RATE_50000},
    {62'500, DAX_CAN_RATE_62500},      {83'333, DAX_CAN_RATE_83333},      {100'000, DAX_CAN_RATE_100000},
    {125'000, DAX_CAN_RATE_125000},    {250'000, DAX_CAN_RATE_250000},    {500'000, DAX_CAN_RATE_500000},
    {666'667, DAX_CAN_RATE_666667},    {666'666, DAX_CAN_RATE_666667},    {800'000, DAX_CAN_RATE_800000},
    {1'000'000, DAX_CAN_RATE_1000000}, {2'000'000, DAX_CAN_RATE_2000000}, {4'000'000, DAX_CAN_RATE_4000000},
    {5'000'000, DAX_CAN_RATE_5000000}, {8'000'000, DAX_CAN_RATE_8000000}, {10'000'000, DAX_CAN_RATE_10000000},
};

}  // namespace

std::optional<uint8_t> CanBitRateCode(uint32_t bit_rate) {
    const auto* row = std::ranges::find(kRateCodes, bit_rate, &RateCode::rate);
    return row == std::end(kRateCodes) ? std::nullopt : std::optional(row->code);
}

std::optional<uint32_t> CanBitRateOfCode(uint8_t code) {
    const auto* row = std::ranges::find(kRateCodes, code, &RateCode::code);
    return row == std::end(kRateCodes) ? std::nullopt : std::optional(row->rate);
}

uint32_t CanBitRateFromTiming(uint32_t segment1, uint32_t segment2, uint32_t propagation, uint32_t brp,
                              uint32_t clock) {
    const uint64_t cycles = uint64_t{1 + segment1 + segment2 + propagation} * (brp + 1);
    return cycles == 0 ? 0 : static_cast<uint32_t>((clock + cycles / 2) / cycles);
}

std::optional<CanTiming> CanTimingFromSja1000(uint32_t sja_clock, uint32_t btr0, uint32_t btr1,
                                              uint32_t clock) {
    if (sja_clock == 0 || btr0 > UINT8_MAX || btr1 > UINT8_MAX) return std::nullopt;

    // The chip halves its clock before the prescaler, and each of its counts is stored less one.
    const uint64_t scaled = uint64_t{clock} * 2 * ((btr0 & 0x3F) + 1);
    const uint64_t prescaler = scaled / sja_clock;
    if (scaled % sja_clock != 0 || prescaler == 0 || prescaler - 1 > UINT16_MAX) return std::nullopt;

    // Its first segment includes the propagation time.
    const uint32_t before_sample = (btr1 & 0x0F) + 1;
    return CanTiming{.prescaler = static_cast<uint32_t>(prescaler),
                     .segment1 = before_sample - before_sample / 2,
                     .segment2 = (btr1 >> 4 & 0x07) + 1,
                     .propagation = before_sample / 2,
                     .sync_jump_width = (btr0 >> 6) + 1};
}

}  // namespace vyrdax
