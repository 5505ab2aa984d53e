#include "platform/os/thread_control.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "platform/os/file_descriptor.h"
#include "platform/os/signal_mask.h"

namespace vyrdax::os {
namespace {

std::string KernelName(std::string_view name) {
    return std::string(name.substr(0, 15));
}

void RaisePriority(ThreadPriority priority) {
    const int nice = -static_cast<int>(priority);
    const id_t thread = gettid();
    if (nice < 0 && nice < getpriority(PRIO_PROCESS, thread)) setpriority(PRIO_PROCESS, thread, nice);
}

// A thread's own faults stay open: blocking them would bypass the host's crash handler.
sigset_t HostSignals() {
    sigset_t signals;
    sigfillset(&signals);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&signals, fault);
    return signals;
}

}  // namespace

std::thread StartThread(std::string_view name, ThreadPriority priority, std::function<void()> body) {
    const BlockedSignals inherited(HostSignals());
    try {
        return std::thread([name = KernelName(name), priority, body = std::move(body)] {
            if (!name.empty()) pthread_setname_np(pthread_self(), name.c_str());
            RaisePriority(priority);
            body();
        });
    } catch (const std::system_error&) {
        return {};
    }
}

void SetThreadName(std::thread& thread, std::string_view name) {
    if (thread.joinable()) pthread_setname_np(thread.native_handle(), KernelName(name).c_str());
}

void SetThreadNameById(uint32_t thread_id, std::string_view name) {
    const std::string path = "/proc/self/task/" + std::to_string(thread_id) + "/comm";
    FileDescriptor(open(path.c_str(), O_WRONLY | O_CLOEXEC)).WriteAll(AsBytes(KernelName(name)));
}

}  // namespace vyrdax::os
