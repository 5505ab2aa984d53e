#include "platform/threads/event.h"

#include <thread>

#include "platform/os/named_object.h"

namespace vyrdax {

// A named event keeps its state in the bytes of a named object, and its waiters poll.
class OEvent::Shared {
public:
    Shared(std::string_view name, EventReset reset, bool set, const std::function<bool()>& ended)
        : object_(os::NamedObject::Create(name, BytesOf(State{set, reset == EventReset::Manual}), ended)) {}

    void Store(bool set) {
        const std::lock_guard lock(mutex_);
        if (object_) object_->Write(BytesOf(uint8_t{set}));
    }

    bool Wait(Milliseconds timeout) {
        if (!object_) return false;
        const TimePoint end = std::chrono::steady_clock::now() + timeout;
        while (!Take()) {
            if (timeout < kForever && std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

private:
    struct State {
        uint8_t set;
        uint8_t manual;
    };

    bool Take() {
        const std::lock_guard lock(mutex_);
        State state{};
        const auto is_set = [&] { return object_->Read(MutableBytesOf(state)) && state.set != 0; };
        if (!is_set()) return false;
        if (state.manual != 0) return true;

        // Of several waiters only one may clear it.
        if (!object_->TryLock()) return false;
        const bool taken = is_set() && object_->Write(BytesOf(uint8_t{0}));
        object_->Unlock();
        return taken;
    }

    std::mutex mutex_;
    const std::unique_ptr<os::NamedObject> object_;
};

OEvent::OEvent(EventReset reset, bool initially_set) : reset_(reset), set_(initially_set) {}

OEvent::OEvent(std::string_view name, EventReset reset, bool initially_set,
               const std::function<bool()>& ended)
    : reset_(reset), shared_(std::make_unique<Shared>(name, reset, initially_set, ended)) {}

OEvent::~OEvent() = default;

bool OEvent::Exists(std::string_view name) {
    return os::NamedObject::Exists(name);
}

void OEvent::Set() {
    if (shared_) return shared_->Store(true);
    // Notified under the lock, because a waiter may destroy the event as soon as it sees it set.
    const std::lock_guard lock(mutex_);
    set_ = true;
    ++set_count_;
    changed_.notify_all();
}

void OEvent::Reset() {
    if (shared_) return shared_->Store(false);
    const std::lock_guard lock(mutex_);
    set_ = false;
}

bool OEvent::Wait(Milliseconds timeout) {
    if (shared_) return shared_->Wait(timeout);
    std::unique_lock lock(mutex_);
    // A manual event releases its waiters even if it is reset before they get to run.
    const auto signalled = [this, before = set_count_] {
        return set_ || (reset_ == EventReset::Manual && set_count_ != before);
    };
    if (timeout >= kForever) {
        changed_.wait(lock, signalled);
    } else if (timeout > 0ms ? !changed_.wait_for(lock, timeout, signalled) : !signalled()) {
        return false;
    }
    if (reset_ == EventReset::Automatic) set_ = false;
    return true;
}

}  // namespace vyrdax
