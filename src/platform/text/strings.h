// Comparing, searching, trimming, splitting and replacing. Each function takes narrow or wide text and
// answers in kind. "No case" folds the ASCII letters only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/characters.h"

namespace vyrdax {

inline constexpr size_t kNotFound = std::string_view::npos;

enum class Case { Insensitive, Sensitive };

// Comparing and searching

template <AnyText T>
constexpr bool EqualsNoCase(const T& a, ViewOf<T> b) {
    const auto view = TextView(a);
    return std::equal(view.begin(), view.end(), b.begin(), b.end(),
                      [](int x, int y) { return ToLowerAscii(x) == ToLowerAscii(y); });
}

template <AnyText T>
constexpr bool Equals(const T& a, ViewOf<T> b, Case mode) {
    return mode == Case::Sensitive ? TextView(a) == b : EqualsNoCase(a, b);
}

// Whether the whole rest of `a` from `offset` equals `b`.
template <AnyText T>
constexpr bool EqualsNoCaseAt(const T& a, ViewOf<T> b, size_t offset) {
    return offset <= TextView(a).size() && EqualsNoCase(TextView(a).substr(offset), b);
}

template <AnyText T>
constexpr bool StartsWith(const T& text, ViewOf<T> prefix, Case mode = Case::Sensitive) {
    return Equals(TextView(text).substr(0, prefix.size()), prefix, mode);
}

template <AnyText T>
constexpr bool EndsWith(const T& text, ViewOf<T> suffix, Case mode = Case::Sensitive) {
    const auto view = TextView(text);
    return suffix.size() <= view.size() && Equals(view.substr(view.size() - suffix.size()), suffix, mode);
}

// An empty needle is found at `start` only while that lies inside the text.
template <AnyText T>
constexpr size_t FindNoCase(const T& text, ViewOf<T> needle, size_t start = 0) {
    const auto view = TextView(text);
    for (size_t at = start; at < view.size(); ++at) {
        if (StartsWith(view.substr(at), needle, Case::Insensitive)) return at;
    }
    return kNotFound;
}

// Without case. '*' matches any run and '?' any one character but a dot. Once the text has ended, only a
// single last star still matches.
template <AnyText T>
constexpr bool WildcardMatch(const T& text, ViewOf<T> pattern) {
    const auto view = TextView(text);
    size_t text_anchor = 0;
    size_t pattern_anchor = 0;  // Past the latest star; 0 before the first.
    size_t p = 0;
    for (size_t t = 0; t < view.size();) {
        const bool more = p < pattern.size();
        if (more && pattern[p] == '*') {
            if (++p == pattern.size()) return true;
            text_anchor = t;
            pattern_anchor = p;
        } else if (more &&
                   (pattern[p] == '?' ? view[t] != '.' : ToLowerAscii(pattern[p]) == ToLowerAscii(view[t]))) {
            ++t;
            ++p;
        } else if (pattern_anchor != 0) {
            t = ++text_anchor;
            p = pattern_anchor;
        } else {
            return false;
        }
    }
    return p == pattern.size() || (p + 1 == pattern.size() && pattern[p] == '*');
}

// From the last `marker` up to the next '-' behind it; empty without the marker.
inline std::string SliceFromLast(std::string_view text, std::string_view marker) {
    const size_t start = marker.empty() ? kNotFound : text.rfind(marker);
    if (start == kNotFound) return {};
    return std::string(text.substr(0, text.find('-', start + marker.size())).substr(start));
}

// Trimming and filtering

// A view of `text` without the characters of `set` at either end.
template <AnyText T>
constexpr ViewOf<T> Trimmed(const T& text, ViewOf<T> set) {
    const auto view = TextView(text);
    const auto head = view.substr(0, view.find_last_not_of(set) + 1);
    return head.substr(std::min(head.find_first_not_of(set), head.size()));
}

template <AnyText T>
void TrimChars(T& text, ViewOf<T> set) {
    text = T(Trimmed(text, set));
}

template <AnyText T>
void RemoveWhitespace(T& text) {
    std::erase_if(text, IsWhiteSpace);
}

template <AnyText T, typename Predicate>
StringOf<T> KeepIf(const T& text, Predicate keep) {
    StringOf<T> result(TextView(text));
    std::erase_if(result, [&](CharOf<T> c) { return !keep(c); });
    return result;
}

template <AnyText T>
StringOf<T> KeepLetters(const T& text) {
    return KeepIf(text, IsLetter);
}

template <AnyText T>
StringOf<T> KeepDigits(const T& text) {
    return KeepIf(text, IsDigit);
}

template <AnyText T>
StringOf<T> CollapseRepeats(const T& text, CharOf<T> repeated) {
    StringOf<T> result(TextView(text));
    const auto both = [&](CharOf<T> a, CharOf<T> b) { return a == repeated && b == repeated; };
    result.erase(std::unique(result.begin(), result.end(), both), result.end());
    return result;
}

// Splitting and joining

// Keeps empty fields, but an empty text has no field.
template <AnyText T>
std::vector<StringOf<T>> SplitString(const T& text, CharOf<T> separator) {
    const auto view = TextView(text);
    std::vector<StringOf<T>> fields;
    for (size_t start = 0; !view.empty() && start <= view.size();) {
        const size_t end = std::min(view.find(separator, start), view.size());
        fields.emplace_back(view.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

template <AnyText T>
std::vector<StringOf<T>> SplitStringSkipEmpty(const T& text, CharOf<T> separator) {
    auto fields = SplitString(text, separator);
    std::erase(fields, StringOf<T>());
    return fields;
}

// A field that opens with a double quote ends at the next one; what follows up to the comma is dropped.
template <AnyText T>
std::vector<StringOf<T>> SplitCsvLine(const T& text) {
    const auto view = TextView(text);
    std::vector<StringOf<T>> fields;
    for (size_t start = 0; !view.empty() && start <= view.size();) {
        const bool quoted = view.substr(start).starts_with('"');
        if (quoted) ++start;
        const size_t end = std::min(view.find(quoted ? '"' : ',', start), view.size());
        fields.emplace_back(view.substr(start, end - start));
        start = std::min(view.find(',', end), view.size()) + 1;
    }
    return fields;
}

// Joins the strings of a vector, a list or any other container.
template <typename Container, typename T = typename Container::value_type>
StringOf<T> JoinList(const Container& strings, CharOf<T> separator) {
    StringOf<T> result;
    for (const T& text : strings) result.append(text).push_back(separator);
    if (!result.empty()) result.pop_back();
    return result;
}

template <AnyText T>
StringOf<T> JoinVector(const std::vector<T>& strings, CharOf<T> separator) {
    return JoinList(strings, separator);
}

// True when the text was new and has been appended.
template <AnyText T>
bool AddUnique(std::vector<T>& strings, ViewOf<T> text) {
    if (std::find(strings.begin(), strings.end(), text) != strings.end()) return false;
    strings.emplace_back(text);
    return true;
}

// Replacing. A replacement is never searched again, and an empty search text changes nothing.

template <AnyText T>
StringOf<T> ReplaceAll(const T& text, ViewOf<T> search, ViewOf<T> replacement, Case mode = Case::Sensitive) {
    auto rest = TextView(text);
    StringOf<T> result;
    while (!search.empty()) {
        const size_t at = mode == Case::Sensitive ? rest.find(search) : FindNoCase(rest, search);
        if (at == kNotFound) break;
        result.append(rest.substr(0, at)).append(replacement);
        rest.remove_prefix(at + search.size());
    }
    result.append(rest);
    return result;
}

template <AnyText T>
void ReplaceAllInPlace(T& text, ViewOf<T> search, ViewOf<T> replacement) {
    text = ReplaceAll(text, search, replacement);
}

// Leaves an occurrence alone that runs on into a longer word. Only its right end is tested.
template <AnyText T>
void ReplaceWordInPlace(T& text, ViewOf<T> search, ViewOf<T> replacement) {
    if (search.empty()) return;
    for (size_t at = text.find(search); at != kNotFound; at = text.find(search, at)) {
        const size_t end = at + search.size();
        if (IsLetterOrDigit(search.back()) && end < text.size() && IsLetterOrDigit(text[end])) {
            at = end;
        } else {
            text.replace(at, search.size(), replacement);
            at += replacement.size();
        }
    }
}

// A NUL replacement removes the characters of the set.
template <AnyText T>
StringOf<T> ReplaceChars(const T& text, ViewOf<T> set, CharOf<T> replacement) {
    StringOf<T> result;
    for (const auto c : TextView(text)) {
        if (set.find(c) == kNotFound) {
            result += c;
        } else if (replacement != 0) {
            result += replacement;
        }
    }
    return result;
}

// Booleans

// "true" in any case, or anything that begins with '1'.
template <AnyText T>
constexpr bool ParseBool(const T& text) {
    constexpr CharOf<T> kTrue[] = {'t', 'r', 'u', 'e', 0};
    return TextView(text).starts_with('1') || EqualsNoCase(UpToNul(text), kTrue);
}

inline std::string BoolToString(bool value) {
    return value ? "1" : "0";
}
inline std::u16string BoolToWString(bool value) {
    return value ? u"1" : u"0";
}

}  // namespace vyrdax
