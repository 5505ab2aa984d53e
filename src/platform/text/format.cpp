#include "platform/text/format.h"

#include <array>
#include <cstdio>

#include "platform/os/c_locale.h"

namespace vyrdax {

std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatV(format, arguments);
    va_end(arguments);
    return text;
}

std::string FormatV(const char* format, va_list arguments) {
    const os::ScopedCLocale c_locale;
    std::array<char, 256> buffer;
    va_list first_pass;
    va_copy(first_pass, arguments);
    const int result = std::vsnprintf(buffer.data(), buffer.size(), format, first_pass);
    va_end(first_pass);
    if (result < 0) return {};

    const auto length = static_cast<size_t>(result);
    if (length < buffer.size()) return {buffer.data(), length};
    std::string text(length, '\0');
    if (std::vsnprintf(text.data(), length + 1, format, arguments) != result) return {};
    return text;
}

}  // namespace vyrdax
