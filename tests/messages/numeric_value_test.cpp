#include "messages/numeric/numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>

#include "messages/numeric/bit_field.h"

namespace vyrdax {
namespace {

NumericValue I(int64_t number) {
    return NumericValue::FromInt64(number, true);
}

NumericValue D(double number) {
    return NumericValue::FromDouble(number, false);
}

std::string Show(const NumericValue& value) {
    return (value.IsInteger() ? "i" : "d") + value.ToText(10);
}

TEST(NumericValue, MixesKindsByTheNudge) {
    const std::pair<NumericValue, const char*> cases[] = {
        {NumericValue::FromDouble(2.9999999999, true), "i3"},
        {NumericValue::FromDouble(-2.9999999999, true), "i-3"},
        {I(7) + D(2.9999999999), "i10"},
        {D(0.5) + D(0.25), "d0.75"},
        {I(7) / D(0.5), "d14"},
        {I(7) / D(2), "i3"},
        {D(7) % D(4), "d3"},
        {D(6) & D(3), "d2"},
        {I(-8) >> 1, "i-4"},
        {D(8) >> 1, "d4"},
        {I(1) << 64, "i1"},
        {D(0) *= I(5), "d0"},
        {D(2) += I(1), "i3"},
        {++D(0.5), "d1.5"},
        {!I(0x100000000), "d0"},
        {D(2).Power(I(10)), "i1024"},
        {NumericValue("0x10"), "i16"},
        {NumericValue::FromText("-010", true, 10), "i-8"},
        {NumericValue::FromText("-99999999999999999999", true, 10), "i-9223372036854775808"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(Show(value), expected);
    EXPECT_EQ(I(3), D(2.99999999995));
    EXPECT_LT(D(2.5), D(2.6));
}

TEST(NumericValue, DivisionIsDefinedForEveryOperand) {
    EXPECT_EQ(Show(I(7) / I(0)), "i0");
    EXPECT_EQ(Show(D(1) / D(0)), "d0");
    EXPECT_EQ(Show(D(1) /= D(0)), "dinf");
    EXPECT_EQ(Show(D(7) /= I(0)), "i7");
    EXPECT_EQ(Show(I(7) % D(0.5)), "i0");
    // Where the processor would trap.
    const std::pair<NumericValue, const char*> traps[] = {
        {I(INT64_MIN) % I(-1), "i0"},
        {I(INT64_MIN) / I(-1), "i-9223372036854775808"},
        {I(INT64_MIN) /= D(-1), "i-9223372036854775808"},
        {I(INT64_MIN) % D(-0.9999999999), "i0"},
        {D(-0x1p63) % D(-1), "d0"},
        {I(7) % I(0), "i0"},
        {D(7) % D(0.5), "d0"},
        {I(-7) % I(2), "i-1"},
        {D(-7) / D(2), "d-3.5"},
    };
    for (const auto& [value, expected] : traps) EXPECT_EQ(Show(value), expected);
    NumericValue out;
    EXPECT_TRUE(NumericValue::RemoveScaleAndOffset(out, I(INT64_MIN), -1, 0));
    EXPECT_EQ(out, I(INT64_MIN));
}

TEST(NumericValue, WhatDoesNotFitBecomesTheSmallestValue) {
    EXPECT_EQ(RoundToInt32(3e9), INT32_MIN);
    EXPECT_EQ(RoundToInt64(NAN), INT64_MIN);
    EXPECT_EQ(RoundToUInt64(0x1.8p63), 0xC000000000000000);
    EXPECT_EQ(RoundToUInt64(0x1p64), 0x8000000000000000);
    EXPECT_EQ(RoundToUInt64(-1), UINT64_MAX);
}

TEST(NumericValue, ScalesInItsOwnKind) {
    NumericValue out;
    EXPECT_TRUE(NumericValue::ApplyScaleAndOffset(out, I(10), 0.5, 0));
    EXPECT_EQ(Show(out), "i0");
    EXPECT_TRUE(NumericValue::ApplyScaleAndOffset(out, D(10), 0.5, 1));
    EXPECT_EQ(Show(out), "d6");
    EXPECT_TRUE(NumericValue::RemoveScaleAndOffset(out, out, 0.5, 1));
    EXPECT_EQ(Show(out), "d10");
    EXPECT_FALSE(NumericValue::ApplyScaleAndOffset(out, I(10), 1, 0));
}

TEST(NumericValue, BytesAndBits) {
    NumericValue value = NumericValue::FromBytes(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
    Bytes low(3);
    EXPECT_EQ(value.ToBytes(low), 3U);
    EXPECT_EQ(low, (Bytes{6, 7, 8}));
    value.SetBit(63, true);
    value.SetBit(64, true);
    value.SetBit(3, false);
    EXPECT_EQ(value.ToText(16), "8102030405060700");
}

TEST(BitField, ReadsAcrossBytesInBothOrders) {
    const Bytes data = {0xAB, 0xCD};
    EXPECT_EQ(ExtractBitField(data, 4, 8, std::endian::big), I(0xBC));
    EXPECT_EQ(ExtractBitField(data, 4, 8, std::endian::little), I(0xDA));
    EXPECT_EQ(ExtractBitField(data, 0, 4, std::endian::big, true), I(-6));
    EXPECT_FALSE(ExtractBitField(data, 9, 8, std::endian::big));
}

}  // namespace
}  // namespace vyrdax
