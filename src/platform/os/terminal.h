// The user's answers at the terminal.
#pragma once

#include <optional>
#include <string>

namespace vyrdax::os {

// Waits for one line and returns it without its line feed. Nothing, at once, when standard input is no
// terminal or this process runs in its background.
std::optional<std::string> ReadTerminalLine();

}  // namespace vyrdax::os
