// A console for the text of a firmware update: the terminal on standard error, if there is one, and an
// optional copy in a file.
#pragma once

#include <string_view>

namespace vyrdax {

// An empty path makes no copy.
void OpenUpdateConsole(std::string_view copy_path = {});

// Shows at most 367 bytes. Returns their count, or -1 when the text cannot be formatted.
[[gnu::format(printf, 1, 2)]] int UpdateConsolePrintf(const char* format, ...);

}  // namespace vyrdax
