#include "platform/os/system.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cxxabi.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "platform/os/file_descriptor.h"
#include "platform/os/shared_file.h"

namespace vyrdax::os {

std::optional<std::string> GetEnvironment(const char* name) {
    const char* const value = secure_getenv(name);
    if (!value || !*value) return std::nullopt;
    return value;
}

uint32_t CurrentProcessId() {
    return getpid();
}

bool RunAroundFork(void (*prepare)(), void (*parent)(), void (*child)()) {
    return pthread_atfork(prepare, parent, child) == 0;
}

// Tied to this library's own handle, so that its unload takes the handler out, also where a sanitizer's
// runtime would register a plain atexit() for the whole process.
extern "C" void* __dso_handle;  // NOLINT(bugprone-reserved-identifier)

bool RunAtExit(void (*handler)()) {
    const auto call = [](void* registered) { reinterpret_cast<void (*)()>(registered)(); };
    return abi::__cxa_atexit(call, reinterpret_cast<void*>(handler), &__dso_handle) == 0;
}

uint32_t CurrentThreadId() {
    return gettid();
}

uint32_t UsableProcessorCount() {
    cpu_set_t processors;
    return sched_getaffinity(0, sizeof processors, &processors) == 0 ? CPU_COUNT(&processors) : 0;
}

Milliseconds Uptime() {
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return std::chrono::floor<Milliseconds>(std::chrono::seconds(time.tv_sec) + Duration(time.tv_nsec));
}

std::string LastSystemErrorText() {
    return std::generic_category().message(errno);
}

bool IsDebuggerAttached() {
    constexpr std::string_view kField = "\nTracerPid:\t";
    const std::string status = ReadSharedFile("/proc/self/status").value_or("");
    const size_t field = status.find(kField);
    return field != std::string::npos && status[field + kField.size()] != '0';
}

void WriteDebuggerOutput(std::string_view text) {
    if (GetEnvironment("VYRDAX_DEBUG") != "1" && !IsDebuggerAttached()) return;
    WriteStandardError(std::string(text) + (text.ends_with('\n') ? "" : "\n"));
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

void WriteStandardError(std::string_view text) {
    FileDescriptor borrowed(STDERR_FILENO);
    borrowed.WriteAll(AsBytes(text));
    borrowed.Release();
}

}  // namespace vyrdax::os
