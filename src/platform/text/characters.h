// ASCII character classes, and the types through which one function serves narrow and wide text.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace vyrdax {

// A string, a view, a literal or a character pointer: narrow (UTF-8) or wide (UTF-16).
template <typename T>
concept AnyText =
    std::convertible_to<const T&, std::string_view> || std::convertible_to<const T&, std::u16string_view>;

template <AnyText T>
using CharOf = std::conditional_t<std::convertible_to<const T&, std::string_view>, char, char16_t>;
template <AnyText T>
using ViewOf = std::basic_string_view<CharOf<T>>;
template <AnyText T>
using StringOf = std::basic_string<CharOf<T>>;

// A null pointer is an empty text.
template <AnyText T>
constexpr ViewOf<T> TextView(const T& text) {
    if constexpr (std::is_pointer_v<T>) {
        if (text == nullptr) return {};
    }
    return text;
}

template <AnyText T>
constexpr ViewOf<T> UpToNul(const T& text) {
    const auto view = TextView(text);
    return view.substr(0, view.find(CharOf<T>{}));
}

// The classes take an int so that narrow and wide characters both fit.
constexpr bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsLetterOrDigit(int c) {
    return IsLetter(c) || IsDigit(c);
}
constexpr bool IsWhiteSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr int ToLowerAscii(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

inline constexpr uint8_t kNotADigit = 255;

// 0 to 9 for the digits, 10 to 35 for the letters of either case, else kNotADigit.
constexpr uint8_t DigitValue(int c) {
    if (IsDigit(c)) return static_cast<uint8_t>(c - '0');
    return IsLetter(c) ? static_cast<uint8_t>(ToLowerAscii(c) - 'a' + 10) : kNotADigit;
}

constexpr bool IsHexDigit(int c) {
    return DigitValue(c) < 16;
}
constexpr uint8_t HexDigitValue(int c) {
    return IsHexDigit(c) ? DigitValue(c) : kNotADigit;
}

}  // namespace vyrdax
