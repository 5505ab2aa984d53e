// Locks that the owning thread may take again. Where nothing re-enters, use std::mutex.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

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

}  // namespace vyrdax
