#include "sim/scheduler.h"

namespace vyrdax::sim {

void Scheduler::After(Duration delay, Task task) {
    const std::lock_guard lock(mutex_);
    tasks_.emplace(RealNow() + delay, std::move(task));
    changed_.notify_one();
}

void Scheduler::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
}

bool Scheduler::IsIdle() {
    const std::lock_guard lock(mutex_);
    return !running_ && (tasks_.empty() || tasks_.begin()->first > RealNow());
}

void Scheduler::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (tasks_.empty()) {
            changed_.wait(lock);
        } else if (const TimePoint due = tasks_.begin()->first; RealNow() < due) {
            changed_.wait_until(lock, due);
        } else {
            const Task task = std::move(tasks_.extract(tasks_.begin()).mapped());
            running_ = true;
            lock.unlock();
            task();
            lock.lock();
            running_ = false;
        }
    }
}

}  // namespace vyrdax::sim
