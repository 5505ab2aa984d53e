// Copies between narrow and wide buffers unit by unit, for ASCII text. The copy is cut to fit and ends
// with a NUL.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

namespace vyrdax {

template <typename To, typename From, typename Convert>
void CopyUnits(std::span<To> to, std::basic_string_view<From> from, Convert convert) {
    if (to.empty()) return;
    from = from.substr(0, to.size() - 1);
    *std::transform(from.begin(), from.end(), to.begin(), convert) = 0;
}

// Each byte is sign-extended.
inline void NarrowToWideCopy(std::span<char16_t> to, std::string_view from) {
    CopyUnits(to, from, [](char c) { return static_cast<char16_t>(static_cast<signed char>(c)); });
}

// The low byte of each unit is kept.
inline void WideToNarrowCopy(std::span<char> to, std::u16string_view from) {
    CopyUnits(to, from, [](char16_t c) { return static_cast<char>(c); });
}

}  // namespace vyrdax
