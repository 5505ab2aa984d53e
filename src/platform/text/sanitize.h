// Makes text fit to be a file name, a path or an identifier, and takes markup out of it.
#pragma once

#include <string>

#include "platform/text/strings.h"

namespace vyrdax {

// The characters that no path may hold. Names follow the rules of the strictest file systems, because
// files travel between machines.
constexpr bool IsReservedInPaths(int c) {
    return c == '*' || c == '<' || c == '>' || c == '?' || c == '|';
}

// Replaces reserved and control characters (a NUL replacement removes them), then trims blanks and dots.
template <AnyText T>
StringOf<T> SanitizeFileName(const T& name, CharOf<T> replacement) {
    StringOf<T> set = {'<', '>', ':', '"', '/', '\\', '|', '?', '*'};
    for (CharOf<T> control = 0; control < ' '; ++control) set += control;
    auto result = ReplaceChars(name, set, replacement);
    TrimChars(result, StringOf<T>{' ', '.'});
    return result;
}

// A colon survives only as the second character, where it follows a drive letter.
template <AnyText T>
StringOf<T> RemoveInvalidPathChars(const T& path) {
    StringOf<T> result;
    for (const auto c : TextView(path)) {
        if (!IsReservedInPaths(c) && (c != ':' || result.size() == 1)) result += c;
    }
    return result;
}

template <AnyText T>
bool IsValidPath(const T& path) {
    return RemoveInvalidPathChars(path) == TextView(path);
}

template <AnyText T>
StringOf<T> MakeIdentifier(const T& text) {
    StringOf<T> result(TextView(text));
    if (!result.empty() && !IsLetter(result.front()) && result.front() != '_') result.insert(0, 1, '_');
    for (auto& c : result) {
        if (!IsLetterOrDigit(c) && c != '$') c = '_';
    }
    return result;
}

// Drops everything from a '<' to the next '>', and any stray '>'. Text without a '<' is left alone.
std::u16string StripTags(std::u16string_view text);

// Decodes the numeric references and &nbsp; &amp; &lt; &gt; &quot; &apos; in one pass.
void DecodeHtmlEntities(std::u16string& text);

}  // namespace vyrdax
