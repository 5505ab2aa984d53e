#include "platform/text/sanitize.h"

#include <optional>
#include <utility>

#include "platform/text/number_parsing.h"

namespace vyrdax {
namespace {

constexpr std::pair<std::u16string_view, char16_t> kNamedReferences[] = {
    {u"&nbsp;", ' '}, {u"&amp;", '&'}, {u"&lt;", '<'}, {u"&gt;", '>'}, {u"&quot;", '"'}, {u"&apos;", '\''},
};

// `reference` runs from its '&' through its ';'.
std::optional<char16_t> DecodeReference(std::u16string_view reference) {
    for (const auto& [name, character] : kNamedReferences) {
        if (reference == name) return character;
    }
    if (reference.size() < 4 || reference[1] != '#') return std::nullopt;
    const bool hex = ToLowerAscii(reference[2]) == 'x';
    return static_cast<char16_t>(StringToInt(reference.substr(hex ? 3 : 2), hex ? 16 : 10));
}

}  // namespace

std::u16string StripTags(std::u16string_view text) {
    if (text.find('<') == kNotFound) return std::u16string(text);
    std::u16string result;
    bool in_tag = false;
    for (const char16_t c : text) {
        if (c == '<' || c == '>') {
            in_tag = c == '<';
        } else if (!in_tag) {
            result += c;
        }
    }
    return result;
}

void DecodeHtmlEntities(std::u16string& text) {
    for (size_t start = text.find('&'); start != kNotFound; start = text.find('&', start + 1)) {
        const size_t end = text.find(';', start);
        if (end == kNotFound) return;
        const size_t length = end + 1 - start;
        if (const auto character = DecodeReference(std::u16string_view(text).substr(start, length))) {
            text.replace(start, length, 1, *character);
        } else {
            start = end;
        }
    }
}

}  // namespace vyrdax
