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

// The processor traps on -2^63 / -1; here the quotient wraps.
uint64_t Quotient(int64_t dividend, int64_t divisor) {
    return divisor == -1 ? 0 - static_cast<uint64_t>(dividend) : static_cast<uint64_t>(dividend / divisor);
}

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
    const bool both_doubles = !is_integer_ && !right.is_integer_;
    if (both_doubles || right.ToInt64() == 0) return Double(ToDouble() / right.ToDouble());
    return Integer(Quotient(ToInt64(), right.ToInt64()));
}

NumericValue NumericValue::operator%(const NumericValue& right) const {
    const int64_t divisor = right.ToInt64();
    return FromInt64(divisor == 0 || divisor == -1 ? 0 : ToInt64() % divisor,
                     is_integer_ || right.is_integer_);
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

NumericValue& NumericValue::operator/=(const NumericValue& right) {
    if (IsZero()) return *this;
    *this = AsTargetFor(right);
    if (!is_integer_) {
        *this = Double(ToDouble() / right.ToDouble());
    } else if (right.ToInt64() != 0) {
        bits_ = Quotient(ToInt64(), right.ToInt64());
    }
    return *this;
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
