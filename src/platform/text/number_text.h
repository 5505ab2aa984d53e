// Numbers and bytes as decimal, hexadecimal, binary and floating-point text. Nothing here depends on
// the host's locale. The way back is in number_parsing.h, which comes with this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/text/encoding.h"
#include "platform/text/number_parsing.h"

namespace vyrdax {

// Integers

inline std::string IntToString(int32_t value) {
    return std::to_string(value);
}
inline std::string UIntToString(uint32_t value) {
    return std::to_string(value);
}
inline std::string Int64ToString(int64_t value) {
    return std::to_string(value);
}
inline std::string UInt64ToString(uint64_t value) {
    return std::to_string(value);
}
inline std::u16string IntToWString(int32_t value) {
    return CharsToWString(IntToString(value));
}
inline std::u16string UIntToWString(uint32_t value) {
    return CharsToWString(UIntToString(value));
}
inline std::u16string Int64ToWString(int64_t value) {
    return CharsToWString(Int64ToString(value));
}
inline std::u16string UInt64ToWString(uint64_t value) {
    return CharsToWString(UInt64ToString(value));
}

// Upper case, padded with zeros (never cut) to `digits`, with `separator` between the pairs unless it is
// NUL. Empty for more digits than the type has.
std::string FormatHexString(uint32_t value, unsigned digits, char separator = 0);
std::string FormatHexString64(uint64_t value, unsigned digits, char separator = 0);
std::u16string FormatHexWString(uint32_t value, unsigned digits, char16_t separator = 0);
std::u16string FormatHexWString64(uint64_t value, unsigned digits, char16_t separator = 0);

inline std::u16string ToHexWString(uint32_t value) {
    return FormatHexWString(value, 2);
}
inline std::u16string UInt64ToHexWString(uint64_t value) {
    return FormatHexWString64(value, 0);
}
std::u16string ToHexWStringCase(uint32_t value, bool lower_case);

// Pairs count from the right: 12345 becomes 1:23:45. A NUL separator changes nothing.
template <AnyText T>
StringOf<T> InsertPairSeparators(const T& text, CharOf<T> separator) {
    const auto view = TextView(text);
    StringOf<T> result;
    for (size_t i = 0; i < view.size(); ++i) {
        if (separator != 0 && i != 0 && (view.size() - i) % 2 == 0) result += separator;
        result += view[i];
    }
    return result;
}

// Bytes

// Two upper-case digits for each byte. The second form reports a lack of memory instead of throwing.
std::string BytesToHex(ByteView bytes, char separator = 0);
std::string BytesToHex(ByteView bytes, bool& out_of_memory, char separator);

enum class HexStatus {
    Ok = 0,
    Padded = 1,    // A '0' was appended to complete the last pair.
    BadDigit = 2,  // A pair that is not hexadecimal gave a zero byte.
};

template <AnyText T>
Bytes HexToBytes(const T& text, HexStatus& status) {
    const auto view = TextView(text);
    status = view.size() % 2 == 0 ? HexStatus::Ok : HexStatus::Padded;
    Bytes bytes;
    for (size_t i = 0; i < view.size(); i += 2) {
        const uint8_t high = HexDigitValue(view[i]);
        const uint8_t low = i + 1 < view.size() ? HexDigitValue(view[i + 1]) : 0;
        const bool valid = high != kNotADigit && low != kNotADigit;
        if (!valid) status = HexStatus::BadDigit;
        bytes.push_back(valid ? static_cast<uint8_t>(high << 4 | low) : 0);
    }
    return bytes;
}

// Bits

// "0001:0010"; several bytes, the lowest `byte_count` of the value, are joined with " | ".
std::string ByteToBitString(uint8_t value);
std::string BitString32(uint32_t value, int byte_count);
std::string BitString64(uint64_t value, int byte_count);
std::string BitString32Compact(uint32_t value, bool strip_leading_zeros);

// Floating point

// 16 significant digits.
std::string DoubleToString(double value);
inline std::u16string DoubleToWString(double value) {
    return CharsToWString(DoubleToString(value));
}

// Pads with zeros to `integer_digits`. Decimals -1 with 0 integer digits is DoubleToString. Empty for
// other negative decimals without integer digits, and for a text of 2,048 characters or more.
std::string FormatDouble(double value, bool exponent, int32_t decimals, int32_t integer_digits);

// The pattern shows the digits wanted: "000.00", "0.00E+00".
std::string FormatDoublePattern(double value, std::string_view pattern);

// 1500 with "0.0" and "Hz" gives "1.5 KHz", or "1.5 kiloHz" with long names.
std::string FormatWithSIPrefix(double value, std::string_view pattern, std::string_view unit,
                               bool long_names);

// Takes rounding noise out of the number that a text begins with: "0.30000000000000004 V" gives "0.3 V".
std::string TidyFloatText(std::string_view text);

}  // namespace vyrdax
