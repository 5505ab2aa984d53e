// Serial numbers as text: six base-36 characters, whose first two name the model family, or decimal
// digits for older devices.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/encoding.h"

namespace vyrdax {

inline constexpr uint32_t kFirstBase36Serial = 16'796'160;    // "0A0000"
inline constexpr uint32_t kLastBase36Serial = 2'176'782'335;  // "ZZZZZZ"
inline constexpr uint32_t kBase36BlockSize = 36 * 36 * 36 * 36;
inline constexpr size_t kBase36SerialLength = 6;

// Six characters; "0" for 0 and for a number that needs more.
std::string SerialNumberToBase36(uint32_t serial);

std::string SerialNumberToString(uint32_t serial);
inline std::u16string SerialNumberToWString(uint32_t serial) {
    return CharsToWString(SerialNumberToString(serial));
}

// Six characters that do not begin with two digits. Those that do read as decimal, so such a base-36
// serial does not come back from its text.
template <AnyText T>
constexpr bool IsBase36Serial(const T& text) {
    const auto view = UpToNul(text);
    return view.size() == kBase36SerialLength && !(IsDigit(view[0]) && IsDigit(view[1]));
}
constexpr bool IsBase36SerialW(std::u16string_view text) {
    return IsBase36Serial(text);
}

// Modulo 2^32, over at most `length` characters. One that is no digit or letter counts as 0.
constexpr uint32_t Base36ToNumber(std::string_view text, size_t length = std::string_view::npos) {
    uint32_t value = 0;
    for (const char c : UpToNul(text).substr(0, length)) {
        value = value * 36 + (IsLetterOrDigit(c) ? DigitValue(c) : 0);
    }
    return value;
}

// Skips spaces without counting them, and looks only at the low byte of a character.
uint32_t Base36ToNumberW(std::u16string_view text, size_t length = std::string_view::npos);

// `length` limits the base-36 form only. A null or unreadable text gives 0.
uint32_t SerialNumberFromText(const char* text, size_t length = std::string_view::npos);
uint32_t SerialNumberFromString(std::string_view text);
inline uint32_t SerialNumberFromWString(std::u16string_view text) {
    return SerialNumberFromString(WStringToUtf8(text));
}

// The first serial of the block that a model family is given.
constexpr uint32_t SerialNumberBlockStart(uint32_t serial) {
    if (serial >= kFirstBase36Serial) return serial - serial % kBase36BlockSize;
    return serial - serial % (serial < 100'000 ? 10'000 : 100'000);
}
inline std::string SerialNumberBlockToString(uint32_t serial) {
    return SerialNumberToString(SerialNumberBlockStart(serial));
}
inline std::u16string SerialNumberBlockToWString(uint32_t serial) {
    return SerialNumberToWString(SerialNumberBlockStart(serial));
}

}  // namespace vyrdax
