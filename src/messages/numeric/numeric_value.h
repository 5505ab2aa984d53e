// One number, held as a double or as a 64-bit integer, with arithmetic across the two kinds.
//
// Two doubles give a double. Any other mix gives an integer, which wraps; a double takes part in it
// "nudged": moved 1e-10 away from zero and then truncated, so that 2.9999999999 counts as 3.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace vyrdax {

// Nudged. NaN and whatever does not fit become the smallest signed value of the width.
int32_t RoundToInt32(double value);
int64_t RoundToInt64(double value);
uint64_t RoundToUInt64(double value);

constexpr uint32_t SwapBytes32(uint32_t value) {
    return __builtin_bswap32(value);
}
constexpr uint64_t SwapBytes64(uint64_t value) {
    return __builtin_bswap64(value);
}

class NumericValue {
public:
    // Zero of the given kind.
    explicit NumericValue(bool is_integer = false) : is_integer_(is_integer) {}
    // An unsigned integer whose prefix gives its base.
    explicit NumericValue(std::string_view text);
    explicit NumericValue(const char* text)
        : NumericValue(std::string_view(text)) {}  // or it would be a bool

    static NumericValue FromInt16(int16_t number, bool is_integer) { return FromInt64(number, is_integer); }
    static NumericValue FromUInt16(uint16_t number, bool is_integer) { return FromInt64(number, is_integer); }
    static NumericValue FromInt32(int32_t number, bool is_integer) { return FromInt64(number, is_integer); }
    static NumericValue FromUInt32(uint32_t number, bool is_integer) { return FromInt64(number, is_integer); }
    static NumericValue FromInt64(int64_t number, bool is_integer);
    static NumericValue FromUInt64(uint64_t number, bool is_integer);
    static NumericValue FromFloat(float number, bool to_integer) { return FromDouble(number, to_integer); }
    static NumericValue FromDouble(double number, bool to_integer);
    // The first eight bytes at most, most significant first.
    static NumericValue FromBytes(ByteView bytes);
    static NumericValue FromText(std::string_view text, bool is_integer, int radix);

    void Assign(const NumericValue& other) { *this = other; }
    void SetZero() { *this = NumericValue(); }
    void MakeInteger() { *this = Integer(ToUInt64()); }
    void MakeDouble() { *this = Double(ToDouble()); }

    bool IsInteger() const { return is_integer_; }
    bool IsNegative() const { return ToDouble() < 0; }
    bool IsZero() const { return ToDouble() == 0; }
    static int GetBitWidth() { return 64; }

    uint8_t ToUInt8() const { return static_cast<uint8_t>(ToInt32()); }
    uint16_t ToUInt16() const { return static_cast<uint16_t>(ToInt32()); }
    int32_t ToInt32() const;
    uint32_t ToUInt32() const { return static_cast<uint32_t>(ToInt64()); }
    int64_t ToInt64() const;
    uint64_t ToUInt64() const;
    double ToDouble() const;
    float ToFloat() const { return static_cast<float>(ToDouble()); }
    // An integer's low bytes, most significant first, or a double's storage; the count written.
    size_t ToBytes(MutableByteView out) const;
    std::string ToText(int radix) const;

    // Bit numbers and shift counts are taken modulo 64, except that SetBit ignores bits beyond 63.
    bool GetBit(unsigned n) const { return (ToUInt64() >> n % 64 & 1) != 0; }
    void SetBit(unsigned n, bool set);
    uint64_t ShiftRightBytes(unsigned n) const { return ShiftedRight(n * 8); }
    void ShiftLeft(unsigned count) { *this = *this << count; }
    void ShiftRight(unsigned count) { *this = *this >> count; }
    NumericValue operator<<(unsigned count) const { return SameKind(ToUInt64() << count % 64); }
    NumericValue operator>>(unsigned count) const { return SameKind(ShiftedRight(count)); }
    NumericValue& operator<<=(unsigned count) { return *this = *this << count; }
    NumericValue& operator>>=(unsigned count) { return *this = *this >> count; }

    NumericValue operator+(const NumericValue& right) const { return Combine(right, std::plus()); }
    NumericValue operator-(const NumericValue& right) const { return Combine(right, std::minus()); }
    NumericValue operator*(const NumericValue& right) const { return Combine(right, std::multiplies()); }
    NumericValue operator&(const NumericValue& right) const { return Combine(right, std::bit_and()); }
    NumericValue operator|(const NumericValue& right) const { return Combine(right, std::bit_or()); }
    NumericValue operator^(const NumericValue& right) const { return Combine(right, std::bit_xor()); }
    // Both give 0 for a divisor of 0.
    NumericValue operator/(const NumericValue& right) const;
    NumericValue operator%(const NumericValue& right) const;
    NumericValue Power(const NumericValue& exponent) const;

    NumericValue operator-() const { return is_integer_ ? Integer(0 - bits_) : Double(-ToDouble()); }
    NumericValue operator~() const { return SameKind(~UnnudgedBits()); }
    NumericValue operator!() const { return Double(IsZero() ? 1 : 0); }
    NumericValue& operator++() { return *this += FromInt64(1, is_integer_); }
    NumericValue& operator--() { return *this -= FromInt64(1, is_integer_); }
    NumericValue operator++(int);
    NumericValue operator--(int);

    // A double that meets an integer operand first becomes an integer. Zero stays as it is under * and /.
    void Add(const NumericValue& right) { *this += right; }
    NumericValue& operator+=(const NumericValue& right) { return *this = AsTargetFor(right) + right; }
    NumericValue& operator-=(const NumericValue& right) { return *this = AsTargetFor(right) - right; }
    NumericValue& operator*=(const NumericValue& right);
    NumericValue& operator/=(const NumericValue& right);

    std::partial_ordering operator<=>(const NumericValue& right) const;
    bool operator==(const NumericValue& right) const { return std::is_eq(*this <=> right); }

    // Both keep the value's kind, and return false when scale and offset are neutral.
    static bool ApplyScaleAndOffset(NumericValue& out, const NumericValue& value, double scale,
                                    double offset);
    static bool RemoveScaleAndOffset(NumericValue& out, const NumericValue& value, double scale,
                                     double offset);

private:
    static NumericValue Integer(uint64_t bits);
    static NumericValue Double(double number);

    NumericValue SameKind(uint64_t number) const { return FromUInt64(number, is_integer_); }
    NumericValue AsTargetFor(const NumericValue& right) const;
    uint64_t UnnudgedBits() const;
    uint64_t ShiftedRight(unsigned count) const;

    // Every two-operand operation. Two doubles use floating point where the operation has it, and their
    // nudged integers where not; integers wrap.
    template <typename Operation>
    NumericValue Combine(const NumericValue& right, Operation operation) const {
        const bool is_integer = is_integer_ || right.is_integer_;
        if constexpr (std::invocable<Operation, double, double>) {
            if (!is_integer) return Double(operation(ToDouble(), right.ToDouble()));
        }
        const auto bits = operation(static_cast<uint64_t>(ToInt64()), static_cast<uint64_t>(right.ToInt64()));
        return FromInt64(static_cast<int64_t>(bits), is_integer);
    }

    uint64_t bits_ = 0;
    bool is_integer_;
};

}  // namespace vyrdax
