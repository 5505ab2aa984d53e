// Conversions between narrow (UTF-8) and wide (UTF-16) text. Malformed input is never an error: a bad
// sequence or an unpaired surrogate becomes U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/characters.h"

namespace vyrdax {

// These two keep embedded NULs.
std::string WStringToUtf8(std::u16string_view text);
std::u16string Utf8ToWString(std::string_view text);

// For pointers from C: null is an empty text.
inline constexpr uint32_t kUpToTerminator = 0xFFFFFFFF;
std::string WCharsToUtf8(const char16_t* text, uint32_t length = kUpToTerminator);
std::u16string Utf8CharsToWString(const char* text, uint32_t length = kUpToTerminator);

// For ASCII only: each byte is sign-extended, so 0xE9 becomes 0xFFE9.
std::u16string CharsToWString(std::string_view text);
std::u16string CharsToWString(const char* text, uint32_t length = kUpToTerminator);

// The conversions by code page cut their result at the first NUL. A negative length means up to the
// terminator. Both code pages are UTF-8 on this system.
enum class CodePage : uint32_t { Ansi = 0, Utf8 = 65001 };

std::u16string MultiByteToWString(std::u16string_view fallback_for_null, CodePage page, const char* text,
                                  int32_t length = -1);
std::string WStringToMultiByte(std::u16string_view text, CodePage page);

inline std::u16string AnsiToWString(const char* text, int32_t length = -1) {
    return MultiByteToWString({}, CodePage::Ansi, text, length);
}
inline std::string WStringToAnsi(std::u16string_view text) {
    return WStringToMultiByte(text, CodePage::Ansi);
}
inline std::string WStringToUtf8CStr(std::u16string_view text) {
    return WStringToMultiByte(text, CodePage::Utf8);
}

// UTF-16 as files hold it. An odd last byte is dropped.
enum class ByteOrder { LittleEndian, BigEndian };
std::u16string Utf16BytesToWString(std::string_view bytes, ByteOrder order = ByteOrder::LittleEndian);
std::string WStringToUtf16LeBytes(std::u16string_view text);

// Either kind of text as UTF-8.
template <AnyText T>
std::string ToUtf8(const T& text) {
    if constexpr (std::is_same_v<CharOf<T>, char>) {
        return std::string(TextView(text));
    } else {
        return WStringToUtf8(TextView(text));
    }
}

}  // namespace vyrdax
