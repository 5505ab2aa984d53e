// What a test does to the folder of named objects and to its own descriptors, as another process or a host
// short of descriptors would.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/os/paths.h"

namespace vyrdax::test {

// Removes every file that the library keeps in the folder, as a tidy-up of /dev/shm would.
inline void RemoveNamedObjectFiles() {
    for (const auto& entry : std::filesystem::directory_iterator(os::NamedObjectFolder())) {
        if (entry.path().filename().string().starts_with("vyrdax."))
            std::filesystem::remove_all(entry.path());
    }
}

// Leaves this process `free` descriptors to open; returns the limit as it was, or none when it cannot be set.
inline std::optional<rlimit> LimitFreeDescriptors(int free) {
    std::vector<int> spare(free);
    for (int& descriptor : spare) descriptor = dup(0);
    const int limit_at = dup(0);
    for (const int descriptor : spare) close(descriptor);
    close(limit_at);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlimit before = limit;
    limit.rlim_cur = static_cast<rlim_t>(limit_at);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    return before;
}

}  // namespace vyrdax::test
