#include "platform/text/encoding.h"

#include <algorithm>

namespace vyrdax {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kFirstPaired = 0x10000;

constexpr bool IsSurrogateOf(char32_t block, char32_t unit) {
    return (unit & ~0x3FFU) == block;
}

// The range of the second byte is what rules out overlong forms, surrogates and values past U+10FFFF.
struct LeadBytes {
    uint8_t first, last, followers, second_min, second_max;
};
constexpr LeadBytes kLeadBytes[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

// Takes one character off the front. The byte that breaks a sequence stays, to start the next one.
char32_t TakeCharacter(std::string_view& text) {
    const auto lead = static_cast<uint8_t>(text.front());
    text.remove_prefix(1);
    if (lead < 0x80) return lead;
    const auto* row = std::find_if(std::begin(kLeadBytes), std::end(kLeadBytes),
                                   [&](const LeadBytes& r) { return lead >= r.first && lead <= r.last; });
    if (row == std::end(kLeadBytes)) return kReplacement;

    char32_t character = lead & (0x3FU >> row->followers);
    for (int i = 0; i < row->followers; ++i) {
        if (text.empty()) return kReplacement;
        const auto byte = static_cast<uint8_t>(text.front());
        if (byte < (i == 0 ? row->second_min : 0x80) || byte > (i == 0 ? row->second_max : 0xBF)) {
            return kReplacement;
        }
        character = character << 6 | (byte & 0x3FU);
        text.remove_prefix(1);
    }
    return character;
}

char32_t TakeCharacter(std::u16string_view& text) {
    const char32_t unit = text.front();
    text.remove_prefix(1);
    if (IsSurrogateOf(kLowSurrogates, unit)) return kReplacement;
    if (!IsSurrogateOf(kHighSurrogates, unit)) return unit;
    if (text.empty() || !IsSurrogateOf(kLowSurrogates, text.front())) return kReplacement;
    const char32_t low = text.front();
    text.remove_prefix(1);
    return kFirstPaired + ((unit - kHighSurrogates) << 10) + (low - kLowSurrogates);
}

void AppendCharacter(std::string& text, char32_t character) {
    constexpr uint8_t kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
    const int followers = (character >= 0x80) + (character >= 0x800) + (character >= kFirstPaired);
    text += static_cast<char>(kLeadMarks[followers] | character >> 6 * followers);
    for (int i = followers - 1; i >= 0; --i) text += static_cast<char>(0x80 | (character >> 6 * i & 0x3F));
}

void AppendCharacter(std::u16string& text, char32_t character) {
    if (character < kFirstPaired) {
        text += static_cast<char16_t>(character);
        return;
    }
    text += static_cast<char16_t>(kHighSurrogates + ((character - kFirstPaired) >> 10));
    text += static_cast<char16_t>(kLowSurrogates + (character & 0x3FF));
}

template <typename String, typename View>
String Transcode(View text) {
    String result;
    result.reserve(text.size());
    while (!text.empty()) AppendCharacter(result, TakeCharacter(text));
    return result;
}

template <typename Char>
std::basic_string_view<Char> Counted(const Char* text, uint32_t length) {
    if (text == nullptr || length == kUpToTerminator) return TextView(text);
    return {text, length};
}

}  // namespace

std::string WStringToUtf8(std::u16string_view text) {
    return Transcode<std::string>(text);
}
std::u16string Utf8ToWString(std::string_view text) {
    return Transcode<std::u16string>(text);
}
std::string WCharsToUtf8(const char16_t* text, uint32_t length) {
    return WStringToUtf8(Counted(text, length));
}
std::u16string Utf8CharsToWString(const char* text, uint32_t length) {
    return Utf8ToWString(Counted(text, length));
}

std::u16string CharsToWString(std::string_view text) {
    std::u16string wide(text.size(), 0);
    std::transform(text.begin(), text.end(), wide.begin(),
                   [](char c) { return static_cast<char16_t>(static_cast<int8_t>(c)); });
    return wide;
}

std::u16string CharsToWString(const char* text, uint32_t length) {
    return CharsToWString(Counted(text, length));
}

std::u16string MultiByteToWString(std::u16string_view fallback_for_null, CodePage, const char* text,
                                  int32_t length) {
    if (text == nullptr) return std::u16string(fallback_for_null);
    return Utf8ToWString(
        UpToNul(Counted(text, length < 0 ? kUpToTerminator : static_cast<uint32_t>(length))));
}

std::string WStringToMultiByte(std::u16string_view text, CodePage) {
    return WStringToUtf8(UpToNul(text));
}

std::u16string Utf16BytesToWString(std::string_view bytes, ByteOrder order) {
    const size_t high = order == ByteOrder::LittleEndian ? 1 : 0;
    std::u16string text(bytes.size() / 2, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i + high]) << 8 |
                                        static_cast<uint8_t>(bytes[2 * i + 1 - high]));
    }
    return text;
}

std::string WStringToUtf16LeBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(2 * text.size());
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace vyrdax
