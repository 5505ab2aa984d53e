#include "driver/update/update_turns.h"

#include <atomic>
#include <exception>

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
    // Written under the lock; read also without it, by an update that asks whether it has been closed.
    std::atomic<bool> ending = false;
    bool exit_watched = false;
};

ProcessUpdates& TheProcessUpdates() {
    static NoDestructor<ProcessUpdates> updates;
    return *updates;
}

// Those of the calling thread.
thread_local uint32_t t_under_way = 0;

void AtExit() {
    EndUpdatesOfTheProcess();
}

// A child has none of its parent's threads: the updates under way in it are those of the thread that forked,
// which end in the child too. Its list starts empty.
void RenewInChild() {
    ProcessUpdates& updates = TheProcessUpdates();
    updates.first = nullptr;
    ++updates.generation;
    updates.under_way = t_under_way;
    updates.ending = false;
    updates.mutex.unlock();
}

const ForkRegistration kFork(ForkStage::ProcessUpdates,
                             {
                                 .prepare = [] { TheProcessUpdates().mutex.lock(); },
                                 .parent = [] { TheProcessUpdates().mutex.unlock(); },
                                 .child = RenewInChild,
                             });

}  // namespace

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

UpdateUnderWay::UpdateUnderWay(UpdateUnderWay&& other) noexcept
    : counted_(std::exchange(other.counted_, false)) {}

UpdateUnderWay::~UpdateUnderWay() {
    if (!counted_) return;
    ProcessUpdates& updates = TheProcessUpdates();
    {
        const std::lock_guard lock(updates.mutex);
        --updates.under_way;
        --t_under_way;
    }
    updates.ended.notify_all();
}

void EndUpdatesOfTheProcess() {
    ProcessUpdates& updates = TheProcessUpdates();
    std::unique_lock lock(updates.mutex);
    updates.ending = true;
    for (UpdateTurns* turns = updates.first; turns; turns = turns->next_) turns->NoteHostClose();
    updates.ended.wait(lock, [&] { return updates.under_way == t_under_way; });
}

void AllowUpdatesOfTheProcess() {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    updates.ending = false;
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

UpdateTurns::UpdateTurns(std::function<void()> close) : close_(std::move(close)) {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    generation_ = updates.generation;
    next_ = std::exchange(updates.first, this);
    if (next_) next_->previous_ = this;
}

UpdateTurns::~UpdateTurns() {
    ProcessUpdates& updates = TheProcessUpdates();
    const std::lock_guard lock(updates.mutex);
    // One that a forked child inherited is on its parent's list, not on the child's.
    if (generation_ != updates.generation) return;
    (previous_ ? previous_->next_ : updates.first) = next_;
    if (next_) next_->previous_ = previous_;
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
