#include "platform/threads/thread.h"

#include <exception>

#include "platform/log/text_log.h"
#include "platform/os/system.h"

namespace vyrdax {
namespace {

constexpr Milliseconds kStopPollInterval = 10ms;

}  // namespace

OThread::OThread(std::string name, uint32_t stop_polls) : name_(std::move(name)), stop_polls_(stop_polls) {}

OThread::~OThread() {
    StopAndJoin();
}

bool OThread::Start(ThreadPriority priority) {
    if (running_) return true;
    Join();  // a thread that outlasted Stop must not see its stop request withdrawn
    if (thread_.joinable()) return false;

    stop_.Reset();
    ended_.Reset();
    running_ = true;
    thread_ = os::StartThread(name_, priority, [this] {
        thread_id_ = std::this_thread::get_id();
        RunGuarded();
        thread_id_ = std::thread::id();
        ended_.Set();
    });
    if (!thread_.joinable()) running_ = false;
    return thread_.joinable();
}

void OThread::RunGuarded() {
    try {
        Run();
    } catch (const std::exception& error) {
        LogMessage(LogLevel::Fatal, name_, error.what());
    } catch (...) {
        LogMessage(LogLevel::Fatal, name_, "The thread ended with an unknown exception");
    }
}

void OThread::Stop() {
    RequestStop();
    if (!running_.exchange(false) || IsCallingThread()) return;
    if (ended_.Wait(stop_polls_ * kStopPollInterval)) {
        Join();
    } else {
        os::WriteDebuggerOutput("Thread " + name_ + " is still running!");
    }
}

void OThread::Join() {
    if (IsCallingThread()) return;
    if (thread_.joinable()) thread_.join();
    running_ = false;
}

void OThread::StopAndJoin() {
    Stop();
    Join();
}

void OThread::ResetState(uint32_t stop_polls) {
    StopAndJoin();
    stop_polls_ = stop_polls;
}

}  // namespace vyrdax
