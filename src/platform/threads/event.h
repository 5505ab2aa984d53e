// Events: a flag that one thread sets and others wait for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/clock.h"

namespace vyrdax {

// An automatic event is cleared by the wait that it ends; a manual one stays set until Reset.
enum class EventReset { Automatic, Manual };

enum class WaitOutcome : uint32_t { Signalled = 0, TimedOut = 258 };

class OEvent {
public:
    explicit OEvent(EventReset reset = EventReset::Automatic, bool initially_set = false);
    // An event shared between processes; one that exists keeps its kind and state. If it cannot be
    // made, it is never set. `ended` is asked while the making waits for another process (os::NamedObject),
    // and true gives the event up.
    OEvent(std::string_view name, EventReset reset, bool initially_set,
           const std::function<bool()>& ended = {});
    ~OEvent();

    static bool Exists(std::string_view name);

    void Set();
    void Reset();

    // True when the event was set within `timeout` of real time; kForever has no limit.
    bool Wait(Milliseconds timeout);
    WaitOutcome WaitResult(Milliseconds timeout) {
        return Wait(timeout) ? WaitOutcome::Signalled : WaitOutcome::TimedOut;
    }

private:
    class Shared;

    const EventReset reset_;
    const std::unique_ptr<Shared> shared_;  // only for a named event, which does not use the rest

    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
    uint64_t set_count_ = 0;
};

class OManualEvent : public OEvent {
public:
    OManualEvent() : OEvent(EventReset::Manual) {}
};

}  // namespace vyrdax
