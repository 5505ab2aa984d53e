// Narrow or wide text to numbers, by the rules of strtol, strtoul and strtod, but with the width of the
// result fixed and without the host's locale. Text without digits reads as 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/text/encoding.h"

namespace vyrdax {

template <typename Number>
struct ParsedNumber {
    Number value = 0;
    size_t length = 0;  // Characters used, leading white space included; 0 without digits.
    bool out_of_range = false;
};

// For int32_t, uint32_t and uint64_t. A value out of range saturates; a '-' before an unsigned number
// negates it modulo its width. Radix 0 takes the base from the prefix: "0x", "0" or none.
template <typename Integer>
ParsedNumber<Integer> ParseInteger(std::string_view text, int radix = 10);
ParsedNumber<double> ParseDouble(std::string_view text);

template <AnyText T>
int32_t StringToInt(const T& text, int radix = 10) {
    return ParseInteger<int32_t>(ToUtf8(text), radix).value;
}

// A negative number is read as signed and keeps its 32 bits.
template <AnyText T>
uint32_t StringToUInt32(const T& text) {
    const std::string digits = ToUtf8(text);
    const size_t first = digits.find_first_not_of(' ');
    if (first != std::string::npos && digits[first] == '-') return static_cast<uint32_t>(StringToInt(digits));
    return ParseInteger<uint32_t>(digits).value;
}

template <AnyText T>
uint64_t StringToUInt64(const T& text, int radix = 10) {
    return ParseInteger<uint64_t>(ToUtf8(text), radix).value;
}

// The bits of the unsigned reading, so that all 64 can be given; INT64_MIN when that overflows.
template <AnyText T>
int64_t StringToInt64(const T& text, int radix = 10) {
    const auto parsed = ParseInteger<uint64_t>(ToUtf8(text), radix);
    return parsed.out_of_range ? std::numeric_limits<int64_t>::min() : static_cast<int64_t>(parsed.value);
}

template <AnyText T>
double StringToDouble(const T& text) {
    return ParseDouble(ToUtf8(text)).value;
}

inline int32_t WStringToInt(std::u16string_view text) {
    return StringToInt(text);
}
inline uint32_t WStringToUInt32(std::u16string_view text) {
    return StringToUInt32(text);
}
inline uint64_t WStringToUInt64(std::u16string_view text) {
    return StringToUInt64(text);
}
inline int64_t WStringToInt64(std::u16string_view text, int radix = 10) {
    return StringToInt64(text, radix);
}
inline double WStringToDouble(std::u16string_view text) {
    return StringToDouble(text);
}

// Whether all of the text is an unsigned 32-bit number. An empty text counts as one.
template <AnyText T>
bool IsNumber(const T& text, int radix = 10) {
    const std::string digits = ToUtf8(text);
    const auto parsed = ParseInteger<uint32_t>(digits, radix);
    return !parsed.out_of_range && parsed.length == digits.size();
}

template <AnyText T>
bool IsDouble(const T& text) {
    const std::string digits = ToUtf8(text);
    return !digits.empty() && ParseDouble(digits).length == digits.size();
}

// Decimal digits, any number of them, after an optional '-'.
template <AnyText T>
bool IsIntegerText(const T& text) {
    auto digits = TextView(text);
    if (digits.starts_with('-')) digits.remove_prefix(1);
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), IsDigit);
}

// The '0' and '1' characters read as binary; the last 32 count and anything else is ignored.
template <AnyText T>
uint32_t ParseBitString(const T& text) {
    uint32_t value = 0;
    for (const auto c : TextView(text)) {
        if (c == '0' || c == '1') value = value << 1 | DigitValue(c);
    }
    return value;
}

inline constexpr int32_t kVersionsNotComparable = std::numeric_limits<int32_t>::max();

// 1, 0 or -1 as dotted version `a` is above, equal to or below `b`. The number of fields ranks before
// their values, so 1.0.0 is above 2.0.
int32_t CompareVersionStrings(std::string_view a, std::string_view b);

// As above; kVersionsNotComparable for a null pointer.
template <typename Char>
int32_t CompareVersionStrings(const Char* a, const Char* b) {
    return a && b ? CompareVersionStrings(ToUtf8(a), ToUtf8(b)) : kVersionsNotComparable;
}

}  // namespace vyrdax
