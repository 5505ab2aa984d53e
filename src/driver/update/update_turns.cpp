#include "driver/update/update_turns.h"

#include <atomic>
#include <exception>

#include "firmware/display/update_callbacks.h"
#include "platform/clock.h"
#include "platform/no_destructor.h"
#include "platform/os/system.h"
#include "platform/threads/fork_hooks.h"

namespace vyrdax {
namespace {

// The process's updates, as the end of the process sees them. Its lock is taken before that of any turns,
// never while one is held.
struct ProcessUpdates {
    std::mutex mutex;
    std::condition_variable ended;
    UpdateTurns* first = nullptr;  // every driver's turns
    uint32_t generation = 0;
    uint32_t under_way = 0;  // updates and recoveries
    // Of those, the ones whose threads are inside a host callback, by whether they have committed themselves
    // to a bootloader.
    uint32_t in_callbacks = 0;
    uint32_t committed_in_callbacks = 0;
    // Written under the lock; read also without it, by an update that asks whether it has been closed.
    std::atomic<bool> ending = false;
    bool exit_watched = false;
    // Set by the exit: how long it waits for a committed update's thread to come back from the host's code.
    std::optional<Deadline> grace;
    // The exit has stopped waiting: a thread that comes back from a callback now goes no further, whether
    // it updates or not.
    bool given_up = false;
    // The devices that updates have out of their application.
    OutOfApplication* first_out = nullptr;
};

ProcessUpdates& TheProcessUpdates() {
    static NoDestructor<ProcessUpdates> updates;
    return *updates;
}

// Those of the calling thread, and what of them it counted as it went into a host callback.
thread_local uint32_t t_under_way = 0;
thread_local uint32_t t_committed = 0;
thread_local uint32_t t_callback_depth = 0;
thread_local uint32_t t_counted = 0;
thread_local uint32_t t_counted_committed = 0;

void AtExit() {
    update_turns_detail::End(/*at_exit=*/true);
}

// The gate of the host's callbacks (update_callbacks.h).
bool EnterCallback() {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    if (updates.ending) return false;
    if (t_callback_depth++ == 0) {
        t_counted = t_under_way;
        t_counted_committed = t_committed;
        updates.in_callbacks += t_counted;
        updates.committed_in_callbacks += t_counted_committed;
    }
    return true;
}

void LeaveCallback() {
    ProcessUpdates& updates = TheProcessUpdates();
    std::unique_lock lock(updates.mutex);
    // What the exit destroys from now on may be what this thread would use next. It stays counted as inside
    // the callback, which the library's stop, later in the exit, does not wait for either.
    if (updates.given_up) {
        for (;;) updates.ended.wait(lock);
    }
    if (--t_callback_depth == 0) {
        updates.in_callbacks -= t_counted;
        updates.committed_in_callbacks -= t_counted_committed;
    }
    // The host's code may have made objects whose destructors the exit runs: the end must come before them.
    if (updates.exit_watched && !updates.ending) os::RunFirstAtExit(AtExit);
    lock.unlock();
    updates.ended.notify_all();
}

const struct GateRegistration {
    GateRegistration() { SetUpdateCallbackGate({.enter = EnterCallback, .leave = LeaveCallback}); }
} kGate;

// A child has none of its parent's threads: the updates under way in it are those of the thread that forked,
// which end in the child too. Its list starts empty.
void RenewInChild() {
    ProcessUpdates& updates = TheProcessUpdates();
    updates.first = nullptr;
    updates.first_out = nullptr;
    ++updates.generation;
    updates.under_way = t_under_way;
    updates.in_callbacks = t_callback_depth != 0 ? t_counted : 0;
    updates.committed_in_callbacks = t_callback_depth != 0 ? t_counted_committed : 0;
    updates.ending = false;
    updates.grace.reset();
    updates.given_up = false;
    updates.mutex.unlock();
}

const ForkRegistration kFork(ForkStage::ProcessUpdates,
                             {
                                 .prepare = [] { TheProcessUpdates().mutex.lock(); },
                                 .parent = [] { TheProcessUpdates().mutex.unlock(); },
                                 .child = RenewInChild,
                             });

}  // namespace

void update_turns_detail::End(bool at_exit) {
    ProcessUpdates& updates = TheProcessUpdates();
    std::unique_lock lock(updates.mutex);
    updates.ending = true;
    // No longer needed, and an unload must leave no handler behind.
    os::ForgetFirstAtExit();
    if (at_exit && !updates.grace) updates.grace.emplace(kCallbackGrace);
    for (UpdateTurns* turns = updates.first; turns; turns = turns->next_) turns->NoteHostClose();

    // The calling thread's own, and those that it counted as inside a callback, are left out.
    const bool inside = t_callback_depth != 0;
    const auto all_ended = [&](bool committed_too) {
        uint32_t passed_over = updates.in_callbacks - updates.committed_in_callbacks;
        if (inside) passed_over -= t_counted - t_counted_committed;
        if (committed_too) {
            passed_over += updates.committed_in_callbacks - (inside ? t_counted_committed : 0);
        }
        return updates.under_way - t_under_way <= passed_over;
    };
    if (!updates.grace) {
        updates.ended.wait(lock, [&] { return updates.under_way == t_under_way; });
        return;
    }
    while (!all_ended(false) && !updates.grace->Expired())
        updates.ended.wait_for(lock, updates.grace->Remaining());
    updates.ended.wait(lock, [&] { return all_ended(true); });
    updates.given_up = true;
}

std::optional<UpdateUnderWay> UpdateUnderWay::Begin() {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    if (updates.ending) return std::nullopt;
    // Watched from the first update on, and so before every object with a destructor that is made after it:
    // the exit calls its handlers in the opposite order.
    if (!updates.exit_watched) updates.exit_watched = os::RunAtExit(AtExit);
    ++updates.under_way;
    ++t_under_way;
    return UpdateUnderWay();
}

bool UpdateUnderWay::Commit() {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    if (updates.ending) return false;
    if (!std::exchange(committed_, true)) ++t_committed;
    return true;
}

UpdateUnderWay::UpdateUnderWay(UpdateUnderWay&& other) noexcept
    : counted_(std::exchange(other.counted_, false)), committed_(std::exchange(other.committed_, false)) {}

UpdateUnderWay::~UpdateUnderWay() {
    if (!counted_) return;
    ProcessUpdates& updates = TheProcessUpdates();
    {
        const std::lock_guard lock(updates.mutex);
        --updates.under_way;
        --t_under_way;
        if (committed_) --t_committed;
    }
    updates.ended.notify_all();
}

void EndUpdatesOfTheProcess() {
    update_turns_detail::End(/*at_exit=*/false);
}

bool ExitLeftUpdatesBehind() {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    return updates.given_up;
}

void AllowUpdatesOfTheProcess() {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    updates.ending = false;
}

OutOfApplication::OutOfApplication(uint32_t device_type, uint32_t serial_number)
    : device_type_(device_type), serial_number_(serial_number) {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    Enlist(updates.first_out, updates.generation);
}

OutOfApplication::~OutOfApplication() {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    Delist(updates.first_out, updates.generation);
}

bool OutOfApplication::Holds(uint32_t device_type, uint32_t serial_number) {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    for (const OutOfApplication* mark = updates.first_out; mark; mark = mark->next_) {
        if (mark->device_type_ == device_type && mark->serial_number_ == serial_number) return true;
    }
    return false;
}

UpdateTurn::UpdateTurn(UpdateTurn&& other) noexcept
    : turns_(std::exchange(other.turns_, nullptr)),
      closes_when_asked_(other.closes_when_asked_),
      under_way_(std::move(other.under_way_)) {}

UpdateTurn::~UpdateTurn() {
    if (turns_) turns_->Give();
}

bool UpdateTurn::ClosedByHost() const {
    return turns_->ClosedSince(closes_when_asked_);
}

bool UpdateTurn::Commit() {
    return !ClosedByHost() && under_way_.Commit();
}

UpdateTurns::UpdateTurns(std::function<void()> close) : close_(std::move(close)) {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    Enlist(updates.first, updates.generation);
}

UpdateTurns::~UpdateTurns() {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    Delist(updates.first, updates.generation);
}

std::optional<UpdateTurn> UpdateTurns::Take() {
    auto under_way = UpdateUnderWay::Begin();
    if (!under_way) return std::nullopt;
    std::unique_lock lock(mutex_);
    const auto self = std::this_thread::get_id();
    if (handle_ended_ || running_ == self) return std::nullopt;

    const uint32_t closes = host_closes_;
    ++waiting_;
    changed_.wait(lock, [&] { return !running_ || host_closes_ != closes; });
    --waiting_;
    if (host_closes_ != closes) return std::nullopt;
    running_ = self;
    running_closes_ = closes;
    return UpdateTurn(*this, closes, std::move(*under_way));
}

void UpdateTurns::NoteHostClose() {
    {
        const std::lock_guard lock(mutex_);
        ++host_closes_;
    }
    changed_.notify_all();
}

void UpdateTurns::NoteHandleEnded() {
    {
        const std::lock_guard lock(mutex_);
        handle_ended_ = true;
    }
    NoteHostClose();
}

bool UpdateTurns::HandCloseToUpdate() {
    const std::lock_guard lock(mutex_);
    if (!close_ || !running_ || running_ == std::this_thread::get_id() || running_closes_ == host_closes_)
        return false;
    close_handed_ = true;
    return true;
}

uint32_t UpdateTurns::Waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_;
}

bool UpdateTurns::ClosedSince(uint32_t closes) const {
    // Also for an update that took its count of closes just after the end of the process counted one.
    if (TheProcessUpdates().ending) return true;
    const std::lock_guard lock(mutex_);
    return host_closes_ != closes;
}

void UpdateTurns::Give() {
    std::unique_lock lock(mutex_);
    // Closed before the turn goes, so that a close handed over meanwhile is seen here or finds no turn.
    while (std::exchange(close_handed_, false)) {
        lock.unlock();
        try {
            close_();
        } catch (const std::exception&) {
            // The farewell needs memory. Without it the device stays as the update left it, and the handle's
            // next close or its free closes it.
        }
        lock.lock();
    }
    running_.reset();
    lock.unlock();
    changed_.notify_all();
}

}  // namespace vyrdax
