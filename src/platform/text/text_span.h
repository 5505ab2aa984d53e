// Fields of a narrow or wide text that are split, compared and read as numbers without being copied.
// A span is valid only while the text that it points into lives unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"

namespace vyrdax {

// These searches end at a NUL and give a position or kNotFound. An empty needle is never found.
template <AnyText T>
constexpr size_t FindChar(const T& text, CharOf<T> c) {
    return UpToNul(text).find(c);
}

template <AnyText T>
constexpr size_t FindText(const T& text, ViewOf<T> needle) {
    return needle.empty() ? kNotFound : UpToNul(text).find(needle);
}

// The first `c` that is not inside the first pair of double quotes.
template <AnyText T>
constexpr size_t FindOutsideQuotes(const T& text, CharOf<T> c) {
    const auto view = UpToNul(text);
    const size_t first = view.find(c);
    const size_t opening = view.find('"');
    if (first == kNotFound || opening > first) return first;
    const size_t closing = view.find('"', opening + 1);
    return closing == kNotFound || closing <= first ? first : view.find(c, closing + 1);
}

template <typename Char>
class BasicTextSpan {
public:
    using View = std::basic_string_view<Char>;

    // The first `length` characters of `text`. The span also knows what follows them.
    explicit BasicTextSpan(View text, size_t length = kNotFound)
        : text_(text), length_(std::min(length, text.size())) {}

    View Text() const { return text_.substr(0, length_); }
    std::basic_string<Char> ToString() const { return std::basic_string<Char>(Text()); }

    double ToDouble() const { return StringToDouble(Text()); }

    // `clean_end` tells whether the number stops at a blank or at the end of the whole text: the end of
    // the span is not enough. An empty span leaves the flag alone.
    int64_t ToInt(bool hex = false, bool* clean_end = nullptr) const {
        const auto [value, stop] = Parse<int32_t>(hex);
        if (clean_end && length_ != 0)
            *clean_end = stop == text_.size() || text_[stop] == 0 || text_[stop] == ' ';
        return value;
    }

    // Here the end of the span is a clean end, and so is an 'x'.
    uint64_t ToUInt(bool hex = false, bool* clean_end = nullptr) const {
        const auto [value, stop] = Parse<uint32_t>(hex);
        const int next = stop == length_ ? 0 : ToLowerAscii(text_[stop]);
        if (clean_end && length_ != 0) *clean_end = next == 0 || next == ' ' || next == 'x';
        return value;
    }

    // Searches on past the span, to the end of the whole text.
    size_t IndexOf(View needle) const { return UpToNul(text_).find(needle); }

    // Searches from `start` to the end of the span.
    size_t IndexOf(size_t start, View needle) const {
        const size_t at = start < length_ ? FindText(Text().substr(start), needle) : kNotFound;
        return at == kNotFound ? kNotFound : start + at;
    }

    bool Equals(View text, Case mode) const { return vyrdax::Equals(Text(), text, mode); }
    bool StartsWith(View text, Case mode) const { return vyrdax::StartsWith(Text(), text, mode); }

    // Drops the spaces at both ends and gives the new length.
    size_t TrimBlanks() {
        const size_t leading = LeadingBlanks();
        text_.remove_prefix(leading);
        length_ -= leading;
        length_ = Text().find_last_not_of(' ') + 1;
        return length_;
    }

private:
    size_t LeadingBlanks() const { return std::min(Text().find_first_not_of(' '), length_); }

    // The value, and the position of the first character behind it.
    template <typename Integer>
    std::pair<Integer, size_t> Parse(bool hex) const {
        const size_t start = LeadingBlanks();
        const auto parsed = ParseInteger<Integer>(ToUtf8(Text().substr(start)), hex ? 16 : 10);
        return {parsed.value, start + parsed.length};
    }

    View text_;
    size_t length_;
};

// The fields of the latest split; its memory is reused by the next. An empty last field is not listed.
template <typename Char>
class BasicSpanList {
public:
    using Span = BasicTextSpan<Char>;
    using View = typename Span::View;

    size_t Count() const { return fields_.size(); }
    const Span& operator[](size_t index) const { return fields_[index]; }
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

    // With `merge` a run of separators is one boundary. Separators behind a NUL do not count.
    void Split(View text, Char separator, bool merge) {
        fields_.clear();
        const View searched = UpToNul(text);
        size_t start = 0;
        for (size_t at = searched.find(separator); at != kNotFound; at = searched.find(separator, start)) {
            fields_.emplace_back(text.substr(start), at - start);
            start = merge ? std::min(searched.find_first_not_of(separator, at), searched.size()) : at + 1;
        }
        if (start < text.size()) fields_.emplace_back(text.substr(start));
    }

    // Splits at the commas outside quotes. A field that opens with a quote loses it, its closing quote
    // and the spaces behind that. Doubled quotes are no escape.
    void SplitCsv(View text) {
        fields_.clear();
        for (View rest = UpToNul(text); !rest.empty();) {
            const size_t end = std::min(FindOutsideQuotes(rest, ','), rest.size());
            fields_.push_back(rest.front() == '"' ? Unquoted(rest.substr(1), end - 1) : Span(rest, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }

private:
    static Span Unquoted(View after_quote, size_t length) {
        const View field = after_quote.substr(0, length);
        const View trimmed = field.substr(0, field.find_last_not_of(' ') + 1);
        return Span(after_quote, trimmed.size() - (trimmed.ends_with('"') ? 1 : 0));
    }

    std::vector<Span> fields_;
};

using TextSpan = BasicTextSpan<char>;
using WTextSpan = BasicTextSpan<char16_t>;
using SpanList = BasicSpanList<char>;
using WSpanList = BasicSpanList<char16_t>;

}  // namespace vyrdax
