#include "platform/os/system.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cxxabi.h>

#include <atomic>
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

namespace {

// The handler that runs first, registered under a handle of its own, which nothing else uses, so that it
// alone can be taken out again.
constinit char first_at_exit_tag = 0;
constinit std::atomic<void (*)()> first_at_exit = nullptr;
// Set while this thread takes the handler out: it must not run then.
thread_local bool t_taking_out = false;

void CallFirstAtExit(void* /*unused*/) {
    if (t_taking_out) return;
    if (void (*const handler)() = first_at_exit.load()) handler();
}

}  // namespace

bool RunFirstAtExit(void (*handler)()) {
    ForgetFirstAtExit();
    first_at_exit = handler;
    return abi::__cxa_atexit(CallFirstAtExit, nullptr, &first_at_exit_tag) == 0;
}

void ForgetFirstAtExit() {
    // Runs and frees the entries of this handle, which the flag makes do nothing; one that the exit has run
    // already is free.
    t_taking_out = true;
    abi::__cxa_finalize(&first_at_exit_tag);
    t_taking_out = false;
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
