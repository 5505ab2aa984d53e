#include "platform/text/number_text.h"

#include <bitset>
#include <cinttypes>
#include <cmath>
#include <new>

#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

constexpr int32_t kFloatTextLimit = 2048;

struct SiPrefix {
    double power;
    std::string_view long_name;
    std::string_view short_name;
};
constexpr SiPrefix kSiPrefixes[] = {
    {1e24, "yotta", "Y"},  {1e21, "zetta", "Z"},  {1e18, "exa", "E"},   {1e15, "peta", "P"},
    {1e12, "tera", "T"},   {1e9, "giga", "G"},    {1e6, "mega", "M"},   {1e3, "kilo", "K"},
    {1, "", ""},           {1e-3, "milli", "m"},  {1e-6, "micro", "u"}, {1e-9, "nano", "n"},
    {1e-12, "pico", "p"},  {1e-15, "femto", "f"}, {1e-18, "atto", "a"}, {1e-21, "zepto", "z"},
    {1e-24, "yocto", "y"},
};

const SiPrefix& PrefixFor(double value) {
    const double magnitude = value == 0 ? 1 : std::fabs(value);
    return *std::find_if(std::begin(kSiPrefixes), std::end(kSiPrefixes) - 1,
                         [&](const SiPrefix& prefix) { return magnitude >= prefix.power; });
}

template <typename Unsigned>
std::string PaddedHex(Unsigned value, unsigned digits) {
    if (digits > 2 * sizeof value) return {};
    return Format("%0*" PRIX64, static_cast<int>(digits), uint64_t{value});
}

std::string FormatDoubleOfAnyLength(double value, bool exponent, int32_t decimals, int32_t integer_digits) {
    if (decimals == -1 && integer_digits == 0) return DoubleToString(value);
    if (exponent) return Format("%.*e", decimals, value);
    if (integer_digits < 1) return decimals >= 0 ? Format("%.*f", decimals, value) : std::string();
    if (decimals < 1) return Format("%0*.0f", integer_digits, value);
    return Format("%0*.*f", integer_digits + 1 + decimals, decimals, value);
}

}  // namespace

std::string FormatHexString(uint32_t value, unsigned digits, char separator) {
    return InsertPairSeparators(PaddedHex(value, digits), separator);
}

std::string FormatHexString64(uint64_t value, unsigned digits, char separator) {
    return InsertPairSeparators(PaddedHex(value, digits), separator);
}

std::u16string FormatHexWString(uint32_t value, unsigned digits, char16_t separator) {
    return InsertPairSeparators(CharsToWString(PaddedHex(value, digits)), separator);
}

std::u16string FormatHexWString64(uint64_t value, unsigned digits, char16_t separator) {
    return InsertPairSeparators(CharsToWString(PaddedHex(value, digits)), separator);
}

std::u16string ToHexWStringCase(uint32_t value, bool lower_case) {
    return CharsToWString(Format(lower_case ? "%x" : "%X", value));
}

std::string BytesToHex(ByteView bytes, char separator) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * (separator != 0 ? 3 : 2));
    for (const uint8_t byte : bytes) {
        if (separator != 0 && !text.empty()) text += separator;
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::string BytesToHex(ByteView bytes, bool& out_of_memory, char separator) {
    out_of_memory = false;
    try {
        return BytesToHex(bytes, separator);
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
        return {};
    }
}

std::string ByteToBitString(uint8_t value) {
    return std::bitset<8>(value).to_string().insert(4, ":");
}

std::string BitString32(uint32_t value, int byte_count) {
    return BitString64(value, std::min(byte_count, 4));
}

std::string BitString64(uint64_t value, int byte_count) {
    std::string text;
    for (int i = std::clamp(byte_count, 1, 8) - 1; i >= 0; --i) {
        text += ByteToBitString(static_cast<uint8_t>(value >> 8 * i));
        if (i > 0) text += " | ";
    }
    return text;
}

std::string BitString32Compact(uint32_t value, bool strip_leading_zeros) {
    std::string text = std::bitset<32>(value).to_string();
    if (strip_leading_zeros) text.erase(0, std::min(text.find('1'), text.size() - 1));
    return text;
}

std::string DoubleToString(double value) {
    return Format("%.16g", value);
}

std::string FormatDouble(double value, bool exponent, int32_t decimals, int32_t integer_digits) {
    std::string text = FormatDoubleOfAnyLength(value, exponent, std::min(decimals, kFloatTextLimit),
                                               std::min(integer_digits, kFloatTextLimit));
    if (text.size() >= kFloatTextLimit) text.clear();
    return text;
}

std::string FormatDoublePattern(double value, std::string_view pattern) {
    int32_t integer_digits = 0;
    int32_t decimals = 0;
    bool has_point = false;
    for (const char c : pattern.substr(0, pattern.find_first_not_of("0."))) {
        if (c == '.') {
            has_point = true;
        } else {
            ++(has_point ? decimals : integer_digits);
        }
    }
    if (!has_point && integer_digits == 0) decimals = -1;
    return FormatDouble(value, FindNoCase(pattern, "E+00") != kNotFound, decimals, integer_digits);
}

std::string FormatWithSIPrefix(double value, std::string_view pattern, std::string_view unit,
                               bool long_names) {
    const SiPrefix& prefix = PrefixFor(value);
    // The inverse of a small power is a whole number, which scales without the error that 0.001 carries.
    const double scaled = prefix.power < 1 ? value * std::round(1 / prefix.power) : value / prefix.power;
    std::string text = FormatDoublePattern(scaled, pattern) + ' ';
    text.append(long_names ? prefix.long_name : prefix.short_name).append(unit);
    return text;
}

std::string TidyFloatText(std::string_view text) {
    const std::string_view number = text.substr(0, text.find(' '));
    const size_t point = number.find('.');
    if (number.find("999999", point) == kNotFound && number.find("000000", point) == kNotFound) {
        return std::string(text);
    }
    return Format("%.7g", ParseDouble(number).value).append(text.substr(number.size()));
}

}  // namespace vyrdax
