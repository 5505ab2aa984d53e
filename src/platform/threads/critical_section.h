// Locks that the owning thread may take again. Where nothing re-enters, use std::mutex.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace vyrdax {

class OCriticalSection {
public:
    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void Leave() { mutex_.unlock(); }

    // Forgets every hold. No other thread may be using the lock.
    void Reinitialize() { std::construct_at(&mutex_); }

    // Leaves the lock, entered once, until Wake or the time-out (false). It may also wake for no reason.
    bool WaitForWake(Milliseconds timeout) {
        return woken_.wait_for(mutex_, timeout) == std::cv_status::no_timeout;
    }
    void Wake() { woken_.notify_one(); }

    // For std::lock_guard.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex mutex_;
    std::condition_variable_any woken_;
};

// Also counts calls of Enter less calls of Leave; TryEnter is not counted.
class OCountedCriticalSection {
public:
    void Enter() {
        section_.Enter();
        ++count_;
    }
    bool TryEnter() { return section_.TryEnter(); }
    void Leave() {
        --count_;
        section_.Leave();
    }

    void Reinitialize() {
        section_.Reinitialize();
        count_ = 0;
    }

    int Count() const { return count_; }

private:
    OCriticalSection section_;
    std::atomic<int> count_ = 0;
};

// A recursive lock whose wait can be limited, for a section that may be held for minutes. It is built on a
// condition variable, which the thread sanitizer follows, where a timed mutex's wait is hidden from it.
class OTimedCriticalSection {
public:
    void lock() {
        std::unique_lock guard(mutex_);
        released_.wait(guard, [&] { return IsFreeFor(std::this_thread::get_id()); });
        Take();
    }
    // False, and nothing held, when another thread still holds the lock after `limit`.
    bool try_lock_for(Milliseconds limit) {
        std::unique_lock guard(mutex_);
        const auto self = std::this_thread::get_id();
        if (!released_.wait_for(guard, Deadline(limit).Remaining(), [&] { return IsFreeFor(self); }))
            return false;
        Take();
        return true;
    }
    void unlock() {
        const std::lock_guard guard(mutex_);
        if (--depth_ != 0) return;
        owner_ = {};
        released_.notify_all();
    }

private:
    bool IsFreeFor(std::thread::id thread) const { return depth_ == 0 || owner_ == thread; }
    void Take() {
        owner_ = std::this_thread::get_id();
        ++depth_;
    }

    std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    uint32_t depth_ = 0;
};

}  // namespace vyrdax
