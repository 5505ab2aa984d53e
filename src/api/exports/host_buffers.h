// Between the host's pointers and lengths and the library's own types.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vyrdax {

// Nothing for a negative length, or for a null pointer with a length.
template <typename T, std::integral Length>
std::optional<std::span<T>> HostSpan(T* data, Length length) {
    if (std::cmp_less(length, 0) || (!data && length != 0)) return std::nullopt;
    return std::span(data, static_cast<size_t>(length));
}

// The same for a length that the host passes by pointer, to have it rewritten.
template <typename T, std::integral Length>
std::optional<std::span<T>> HostSpanOfSize(T* data, const Length* length) {
    return length ? HostSpan(data, *length) : std::nullopt;
}

template <typename T, typename Out>
bool Store(const std::optional<T>& value, Out& out) {
    if (value) out = static_cast<Out>(*value);
    return value.has_value();
}

// Copies as many items as `out` holds and returns their number.
template <typename T, typename Out>
size_t CopyItems(const std::vector<T>& items, std::span<Out> out) {
    const size_t count = std::min(items.size(), out.size());
    std::transform(items.begin(), items.begin() + count, out.begin(),
                   [](const T& item) { return std::bit_cast<Out>(item); });
    return count;
}

// Fills the whole buffer: the text, then zeros. A text that reaches the end has no terminator.
inline void CopyPadded(std::string_view text, std::span<char> buffer) {
    std::ranges::fill(buffer.subspan(text.copy(buffer.data(), buffer.size())), '\0');
}

// Cuts the text so that it fits with a terminator, and returns the length that is left of it.
inline size_t CopyTerminated(std::string_view text, std::span<char> buffer) {
    if (buffer.empty()) return 0;
    const size_t length = text.copy(buffer.data(), buffer.size() - 1);
    buffer[length] = '\0';
    return length;
}

}  // namespace vyrdax
