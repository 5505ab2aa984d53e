#include "messages/numeric/numeric_value.h"

#include <bit>
#include <cmath>
#include <limits>

#include "platform/text/format.h"
#include "platform/text/number_text.h"

namespace vyrdax {
namespace {

constexpr uint64_t kTopBit = uint64_t{1} << 63;

double Nudge(double value) {
    return value + (value < 0 ? -1e-10 : 1e-10);
}

template <std::signed_integral T>
T Truncate(double value) {
    constexpr auto kLowest = static_cast<double>(std::numeric_limits<T>::min());
    return value > kLowest && value < -kLowest ? static_cast<T>(value) : std::numeric_limits<T>::min();
}

uint64_t TruncateUnsigned(double value) {
    if (value >= 0x1p63 && value < 0x1p64) return static_cast<uint64_t>(value);
    return static_cast<uint64_t>(Truncate<int64_t>(value));
}

// Integer division and remainder, defined for every operand where the processor would trap: a divisor of 0
// gives 0, and -2^63 by -1 gives the wrapped quotient -2^63 and the remainder 0.
struct Divides {
    double operator()(double dividend, double divisor) const { return dividend / divisor; }

    uint64_t operator()(uint64_t dividend, uint64_t divisor) const {
        const auto signed_divisor = static_cast<int64_t>(divisor);
        if (signed_divisor == 0) return 0;
        if (signed_divisor == -1) return 0 - dividend;
        return static_cast<uint64_t>(static_cast<int64_t>(dividend) / signed_divisor);
    }
};

// Only for integers, so that two doubles take the remainder of their nudged integers.
struct Modulus {
    template <std::same_as<uint64_t> Bits>
    Bits operator()(Bits dividend, Bits divisor) const {
        const auto signed_divisor = static_cast<int64_t>(divisor);
        if (signed_divisor == 0 || signed_divisor == -1) return 0;
        return static_cast<uint64_t>(static_cast<int64_t>(dividend) % signed_divisor);
    }
};

}  // namespace

int32_t RoundToInt32(double value) {
    return Truncate<int32_t>(Nudge(value));
}

int64_t RoundToInt64(double value) {
    return Truncate<int64_t>(Nudge(value));
}

uint64_t RoundToUInt64(double value) {
    return TruncateUnsigned(Nudge(value));
}

NumericValue::NumericValue(std::string_view text) : bits_(StringToUInt64(text, 0)), is_integer_(true) {}

NumericValue NumericValue::Integer(uint64_t bits) {
    NumericValue value(true);
    value.bits_ = bits;
    return value;
}

NumericValue NumericValue::Double(double number) {
    NumericValue value(false);
    value.bits_ = std::bit_cast<uint64_t>(number);
    return value;
}

NumericValue NumericValue::FromInt64(int64_t number, bool is_integer) {
    return is_integer ? Integer(static_cast<uint64_t>(number)) : Double(static_cast<double>(number));
}

NumericValue NumericValue::FromUInt64(uint64_t number, bool is_integer) {
    return is_integer ? Integer(number) : Double(static_cast<double>(number));
}

NumericValue NumericValue::FromDouble(double number, bool to_integer) {
    return to_integer ? FromInt64(RoundToInt64(number), true) : Double(number);
}

NumericValue NumericValue::FromBytes(ByteView bytes) {
    uint64_t bits = 0;
    for (const uint8_t byte : bytes.first(std::min(bytes.size(), sizeof bits))) bits = bits << 8 | byte;
    return Integer(bits);
}

NumericValue NumericValue::FromText(std::string_view text, bool is_integer, int radix) {
    if (!is_integer) return Double(StringToDouble(text));
    if (radix == 16) return Integer(StringToUInt64(text, 16));
    const bool negative = text.starts_with('-');
    const auto magnitude = ParseInteger<uint64_t>(text.substr(negative ? 1 : 0), 0);
    if (magnitude.out_of_range || (negative && magnitude.value > kTopBit)) return Integer(kTopBit);
    return Integer(negative ? 0 - magnitude.value : magnitude.value);
}

int32_t NumericValue::ToInt32() const {
    return is_integer_ ? static_cast<int32_t>(bits_) : RoundToInt32(ToDouble());
}

int64_t NumericValue::ToInt64() const {
    return is_integer_ ? static_cast<int64_t>(bits_) : RoundToInt64(ToDouble());
}

uint64_t NumericValue::ToUInt64() const {
    return is_integer_ ? bits_ : RoundToUInt64(ToDouble());
}

double NumericValue::ToDouble() const {
    return is_integer_ ? static_cast<double>(static_cast<int64_t>(bits_)) : std::bit_cast<double>(bits_);
}

size_t NumericValue::ToBytes(MutableByteView out) const {
    const size_t count = std::min(out.size(), sizeof bits_);
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(bits_ >> 8 * (is_integer_ ? count - 1 - i : i));
    }
    return count;
}

std::string NumericValue::ToText(int radix) const {
    if (radix == 16) return FormatHexString64(UnnudgedBits(), 1);
    return is_integer_ ? Int64ToString(ToInt64()) : Format("%.16g", ToDouble());
}

uint64_t NumericValue::UnnudgedBits() const {
    return is_integer_ ? bits_ : TruncateUnsigned(ToDouble());
}

uint64_t NumericValue::ShiftedRight(unsigned count) const {
    return is_integer_ ? static_cast<uint64_t>(ToInt64() >> count % 64) : ToUInt64() >> count % 64;
}

void NumericValue::SetBit(unsigned n, bool set) {
    if (n >= 64) return;
    const uint64_t mask = uint64_t{1} << n;
    *this = SameKind(set ? UnnudgedBits() | mask : UnnudgedBits() & ~mask);
}

NumericValue NumericValue::operator/(const NumericValue& right) const {
    if (right.IsZero()) return NumericValue(is_integer_ || right.is_integer_);
    // A fraction, nudged, would be a divisor of 0.
    if (!right.is_integer_ && right.ToInt64() == 0) return Double(ToDouble() / right.ToDouble());
    return Combine(right, Divides());
}

NumericValue NumericValue::operator%(const NumericValue& right) const {
    return Combine(right, Modulus());
}

NumericValue NumericValue::Power(const NumericValue& exponent) const {
    return FromDouble(std::pow(ToDouble(), exponent.ToInt32()), is_integer_ || exponent.is_integer_);
}

NumericValue NumericValue::operator++(int) {
    const NumericValue before = *this;
    ++*this;
    return before;
}

NumericValue NumericValue::operator--(int) {
    const NumericValue before = *this;
    --*this;
    return before;
}

NumericValue NumericValue::AsTargetFor(const NumericValue& right) const {
    return right.is_integer_ ? Integer(ToUInt64()) : *this;
}

NumericValue& NumericValue::operator*=(const NumericValue& right) {
    if (!IsZero()) *this = AsTargetFor(right) * right;
    return *this;
}

// A double target keeps floating point, where 0.0 gives an infinity; an integer one stays as it is.
NumericValue& NumericValue::operator/=(const NumericValue& right) {
    if (IsZero()) return *this;
    *this = AsTargetFor(right);
    if (is_integer_ && right.ToInt64() == 0) return *this;
    return *this = Combine(right, Divides());
}

std::partial_ordering NumericValue::operator<=>(const NumericValue& right) const {
    if (is_integer_ || right.is_integer_) return ToInt64() <=> right.ToInt64();
    return ToDouble() <=> right.ToDouble();
}

bool NumericValue::ApplyScaleAndOffset(NumericValue& out, const NumericValue& value, double scale,
                                       double offset) {
    out = value;
    if (scale != 1) out *= Double(scale);
    if (offset != 0) out += Double(offset);
    return scale != 1 || offset != 0;
}

bool NumericValue::RemoveScaleAndOffset(NumericValue& out, const NumericValue& value, double scale,
                                        double offset) {
    out = value;
    if (offset != 0) out -= Double(offset);
    if (scale != 1 && scale != 0) out /= Double(scale);
    return scale != 1 || offset != 0;
}

}  // namespace vyrdax
