#include "platform/text/number_parsing.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "platform/os/c_locale.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

// Takes a "0x" off the front where the radix allows one, and gives the base of the digits.
int TakeRadixPrefix(std::string_view& text, int radix) {
    if ((radix == 0 || radix == 16) && text.size() > 2 && StartsWith(text, "0x", Case::Insensitive) &&
        IsHexDigit(text[2])) {
        text.remove_prefix(2);
        return 16;
    }
    if (radix != 0) return radix;
    return text.starts_with('0') ? 8 : 10;
}

}  // namespace

template <typename Integer>
ParsedNumber<Integer> ParseInteger(std::string_view text, int radix) {
    using Limits = std::numeric_limits<Integer>;
    std::string_view rest = text;
    while (!rest.empty() && IsWhiteSpace(rest.front())) rest.remove_prefix(1);
    const bool negative = rest.starts_with('-');
    if (negative || rest.starts_with('+')) rest.remove_prefix(1);
    const int base = TakeRadixPrefix(rest, radix);
    if (base < 2 || base > 36) return {};

    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
    if (error == std::errc::invalid_argument) return {};
    const auto length = static_cast<size_t>(end - text.data());

    const bool towards_min = negative && Limits::is_signed;
    const uint64_t limit = static_cast<uint64_t>(Limits::max()) + (towards_min ? 1 : 0);
    if (error == std::errc::result_out_of_range || magnitude > limit) {
        return {towards_min ? Limits::min() : Limits::max(), length, true};
    }
    return {static_cast<Integer>(negative ? 0 - magnitude : magnitude), length, false};
}

template ParsedNumber<int32_t> ParseInteger(std::string_view, int);
template ParsedNumber<uint32_t> ParseInteger(std::string_view, int);
template ParsedNumber<uint64_t> ParseInteger(std::string_view, int);

ParsedNumber<double> ParseDouble(std::string_view text) {
    const std::string terminated(text);
    const os::ScopedCLocale c_locale;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(terminated.c_str(), &end);
    return {value, static_cast<size_t>(end - terminated.c_str()), errno == ERANGE};
}

int32_t CompareVersionStrings(std::string_view a, std::string_view b) {
    const auto a_fields = SplitString(a, '.');
    const auto b_fields = SplitString(b, '.');
    if (a_fields.size() != b_fields.size()) return a_fields.size() > b_fields.size() ? 1 : -1;
    for (size_t i = 0; i < a_fields.size(); ++i) {
        const int32_t a_value = StringToInt(a_fields[i]);
        const int32_t b_value = StringToInt(b_fields[i]);
        if (a_value != b_value) return a_value > b_value ? 1 : -1;
    }
    return 0;
}

}  // namespace vyrdax
