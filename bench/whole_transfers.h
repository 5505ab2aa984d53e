// Moving a whole buffer through a socket or pipe that may take or give it in parts.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace vyrdax::bench {

// False once the other end has gone.
inline bool WriteAll(int descriptor, const void* bytes, size_t length) {
    const auto* next = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        const ssize_t written = send(descriptor, next, length, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

inline bool ReadAll(int descriptor, void* bytes, size_t length) {
    auto* next = static_cast<uint8_t*>(bytes);
    while (length > 0) {
        const ssize_t count = read(descriptor, next, length);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        next += count;
        length -= static_cast<size_t>(count);
    }
    return true;
}

}  // namespace vyrdax::bench
