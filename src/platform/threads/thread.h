// The base of a thread that runs until it is asked to stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/os/thread_control.h"
#include "platform/threads/event.h"

namespace vyrdax {

// Only the owner starts and stops it. A subclass calls StopAndJoin in its own destructor: by the time
// this one runs, what Run uses is gone.
class OThread {
public:
    static constexpr uint32_t kDefaultStopPolls = 25;

    // Stop waits `stop_polls` times 10 ms.
    explicit OThread(std::string name = {}, uint32_t stop_polls = kDefaultStopPolls);
    virtual ~OThread();

    // True, and no change, when it is already running; false when the system refuses a thread.
    bool Start(ThreadPriority priority = ThreadPriority::Normal);

    // Asks Run to return, without waiting.
    void RequestStop() { stop_.Set(); }
    // Asks, and waits a bounded time. A thread that outlasts it is reported to the debugger and is
    // joined by the next Start, Join or the destructor.
    void Stop();
    // Waits without limit for Run to return. Does nothing on the thread itself.
    void Join();
    void StopAndJoin();

    // Ends the thread, if any, and sets how long later calls of Stop wait.
    void ResetState(uint32_t stop_polls);

    // From a successful Start until Stop or Join.
    bool IsRunning() const { return running_; }
    // Waits up to `timeout` for a request to stop.
    bool IsStopRequested(Milliseconds timeout = 0ms) { return stop_.Wait(timeout); }

protected:
    // An exception that escapes ends the thread and is logged.
    virtual void Run() = 0;

private:
    void RunGuarded();
    bool IsCallingThread() const { return thread_id_.load() == std::this_thread::get_id(); }

    const std::string name_;
    uint32_t stop_polls_;
    std::atomic<bool> running_ = false;
    OManualEvent stop_;
    OManualEvent ended_;
    std::atomic<std::thread::id>
        thread_id_;  // set while Run runs, which may begin before thread_ is assigned
    std::thread thread_;
};

}  // namespace vyrdax
