#include "platform/log/update_console.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/no_destructor.h"
#include "platform/os/c_locale.h"
#include "platform/os/shared_file.h"
#include "platform/os/system.h"
#include "platform/threads/fork_hooks.h"

namespace vyrdax {
namespace {

struct Console {
    std::mutex mutex;
    bool on_terminal = false;
    os::FileDescriptor copy;
};

Console& TheConsole() {
    static NoDestructor<Console> console;
    return *console;
}

std::mutex& ConsoleMutex() {
    return TheConsole().mutex;
}

// Held for a line of progress.
const ForkRegistration kFork(ForkStage::UpdateConsole, HoldAroundFork<ConsoleMutex>());

[[gnu::destructor(101)]] void CloseCopy() {
    const std::lock_guard lock(TheConsole().mutex);
    TheConsole().copy.Reset();
}

}  // namespace

void OpenUpdateConsole(std::string_view copy_path) {
    Console& console = TheConsole();
    const std::lock_guard lock(console.mutex);
    console.on_terminal = os::StandardErrorIsTerminal();
    if (console.on_terminal) os::WriteStandardError("Updating Device Firmware.... Do not disconnect\n");
    if (!copy_path.empty()) console.copy = os::OpenLogFile(copy_path, os::LogFileMode::Replace);
}

int UpdateConsolePrintf(const char* format, ...) {
    const os::ScopedCLocale c_locale;
    std::array<char, 368> buffer{};
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    va_end(arguments);
    if (length < 0) return -1;
    const std::string_view text(buffer.data(), std::min<size_t>(length, buffer.size() - 1));

    Console& console = TheConsole();
    const std::lock_guard lock(console.mutex);
    if (console.on_terminal) os::WriteStandardError(text);
    if (console.copy) console.copy.WriteAll(AsBytes(text));
    return static_cast<int>(text.size());
}

}  // namespace vyrdax
