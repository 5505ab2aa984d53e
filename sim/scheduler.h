// A thread that runs tasks when they fall due. It keeps real time, whatever clock a test has put in force.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace vyrdax::sim {

inline TimePoint RealNow() {
    return std::chrono::steady_clock::now();
}

class Scheduler {
public:
    using Task = std::function<void()>;

    Scheduler() : thread_([this] { Run(); }) {}
    ~Scheduler() { Stop(); }

    // Tasks with the same delay run in the order in which they were given.
    void After(Duration delay, Task task);
    // Waits for the running task; no other runs afterwards.
    void Stop();
    // Whether no task runs now and none is due.
    bool IsIdle();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<TimePoint, Task> tasks_;
    bool stopping_ = false;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace vyrdax::sim
