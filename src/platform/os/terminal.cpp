#include "platform/os/terminal.h"

#include <unistd.h>

#include <cerrno>

namespace vyrdax::os {

std::optional<std::string> ReadTerminalLine() {
    if (isatty(STDIN_FILENO) == 0) return std::nullopt;
    // Reading in the background would stop the whole host with SIGTTIN.
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    if (foreground != -1 && foreground != getpgrp()) return std::nullopt;

    // Byte by byte, so that what follows the line is left for the host.
    std::string line;
    while (true) {
        char c = 0;
        const ssize_t count = read(STDIN_FILENO, &c, 1);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return std::nullopt;
        if (c == '\n' || c == '\r') return line;
        line += c;
    }
}

}  // namespace vyrdax::os
