// What the standard library cannot do to a thread: priority, name and signal mask.
#pragma once

#include <functional>
#include <string_view>
#include <thread>

namespace vyrdax {

enum class ThreadPriority { Normal = 0, AboveNormal = 1, TimeCritical = 15 };

namespace os {

// Starts a named thread on which none of the host's signals is delivered. The priority is best effort:
// most users may not raise it. The result is not joinable when the system refuses a thread.
std::thread StartThread(std::string_view name, ThreadPriority priority, std::function<void()> body);

// The name that debuggers show, cut to the kernel's 15 bytes.
void SetThreadName(std::thread& thread, std::string_view name);
void SetThreadNameById(uint32_t thread_id, std::string_view name);

}  // namespace os
}  // namespace vyrdax
