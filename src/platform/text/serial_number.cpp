#include "platform/text/serial_number.h"

#include "platform/text/number_parsing.h"

namespace vyrdax {

std::string SerialNumberToBase36(uint32_t serial) {
    constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (serial == 0 || serial > kLastBase36Serial) return "0";
    std::string text(kBase36SerialLength, '0');
    for (auto digit = text.rbegin(); serial != 0; ++digit, serial /= 36) *digit = kDigits[serial % 36];
    return text;
}

std::string SerialNumberToString(uint32_t serial) {
    return serial >= kFirstBase36Serial ? SerialNumberToBase36(serial) : std::to_string(serial);
}

uint32_t Base36ToNumberW(std::u16string_view text, size_t length) {
    std::string digits;
    for (const char16_t c : UpToNul(text)) {
        const auto low_byte = static_cast<char>(c);
        if (c != ' ') digits += low_byte != 0 ? low_byte : '0';
    }
    return Base36ToNumber(digits, length);
}

uint32_t SerialNumberFromText(const char* text, size_t length) {
    return IsBase36Serial(text) ? Base36ToNumber(text, length) : static_cast<uint32_t>(StringToInt(text));
}

uint32_t SerialNumberFromString(std::string_view text) {
    return SerialNumberFromText(std::string(text).c_str());
}

}  // namespace vyrdax
