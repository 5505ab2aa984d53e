// Waiting on a condition, in real time whatever clock is in force.
#pragma once

#include <chrono>
#include <thread>

namespace vyrdax::test {

// True as soon as `condition` holds. The limit only keeps a failing test from hanging.
template <typename Condition>
[[nodiscard]] bool Eventually(Condition&& condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace vyrdax::test
