// printf-style formatting into a string, whatever locale the host program has set.
#pragma once

#include <cstdarg>
#include <string>

namespace vyrdax {

// Empty when the runtime cannot format the text.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string FormatV(const char* format, va_list arguments);

}  // namespace vyrdax
