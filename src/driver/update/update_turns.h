// The one place that decides what the updates of one driver may still do where they meet each other and the
// host's closes: updates take turns; a close counts against every update that has not yet entered a
// bootloader, also one that still waits for its turn; an update that has entered one flashes to its end but
// does not connect again. A close from a callback of an update that finds another thread's update holding
// the connection is handed to that update, which closes the device as it ends. The end of the process
// counts as a close of every driver, calls no host callback of an update from then on, and waits for the
// flashing to end, but not for a thread that the host's code keeps inside a callback.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace vyrdax {

class UpdateTurns;

namespace update_turns_detail {
// EndUpdatesOfTheProcess, and the exit's own end with its grace.
void End(bool at_exit);

// An entry of one of the process's lists, which the lock of the end of the process guards. The entries link
// themselves, so that the lists have no memory of their own that an unload would leave behind. A forked child
// starts its lists empty, of another generation: an entry that it inherited stays on its parent's list.
template <typename Node>
class ProcessListEntry {
protected:
    // Under that lock.
    void Enlist(Node*& first, uint32_t generation) {
        generation_ = generation;
        next_ = std::exchange(first, static_cast<Node*>(this));
        if (next_) next_->previous_ = static_cast<Node*>(this);
    }
    void Delist(Node*& first, uint32_t generation) {
        if (generation_ != generation) return;
        (previous_ ? previous_->next_ : first) = next_;
        if (next_) next_->previous_ = previous_;
    }

    Node* previous_ = nullptr;
    Node* next_ = nullptr;
    uint32_t generation_ = 0;
};
}  // namespace update_turns_detail

// An update or a recovery of the process, which the end of the process waits for. Nothing, at once, once the
// process has begun to end (EndUpdatesOfTheProcess).
class UpdateUnderWay {
public:
    static std::optional<UpdateUnderWay> Begin();

    // Called before the update asks its device into a bootloader: false, and the update must touch the device
    // no more, once the process has begun to end. From then on the end gives the update's thread a grace,
    // when it finds it inside a host callback, before it ends the process without it.
    bool Commit();

    UpdateUnderWay(const UpdateUnderWay&) = delete;
    UpdateUnderWay& operator=(const UpdateUnderWay&) = delete;
    UpdateUnderWay(UpdateUnderWay&& other) noexcept;
    UpdateUnderWay& operator=(UpdateUnderWay&&) = delete;
    ~UpdateUnderWay();

private:
    UpdateUnderWay() = default;
    bool counted_ = true;
    bool committed_ = false;
};

// What a close of every handle does at this moment, for every update of the process: each one that has not
// yet entered a bootloader fails, also one that waits for its turn, and each one that has flashes to its end
// and does not connect again. From now on no host callback of an update is called, and every update and
// recovery is refused. Returns once they have all ended, except those of the calling thread, which cannot end
// while it waits (as when a progress callback ends the process).
//
// At the exit of the process it does not wait for a thread that is inside a host callback of an update: not
// at all for one whose update has not committed itself to a bootloader, since it touches nothing more, and
// for one that has, no longer than kCallbackGrace. A thread that comes back from the host's code after the
// exit stopped waiting goes no further: the process ends around it as a kill would, and the device is left
// for the next open. The exit calls it first of all its handlers, before the destructors of the host's
// objects, also of those made inside a callback; the host's other threads still run then. At the library's
// stop, which must not unmap the code that such a thread returns to, it waits for every update.
void EndUpdatesOfTheProcess();
// What the exit of the process allows a flashing update's thread to come back from the host's code.
inline constexpr std::chrono::milliseconds kCallbackGrace{1000};
// Whether the exit has stopped waiting for the updates that the host's code keeps inside a callback. Their
// threads go no further and keep what they hold, such as their driver's connection.
bool ExitLeftUpdatesBehind();
// Lets updates begin again after EndUpdatesOfTheProcess, for a library that starts anew in the same process.
void AllowUpdatesOfTheProcess();

// What an update holds from the moment that it is granted its turn until it ends.
class UpdateTurn {
public:
    UpdateTurn(const UpdateTurn&) = delete;
    UpdateTurn& operator=(const UpdateTurn&) = delete;
    UpdateTurn(UpdateTurn&& other) noexcept;
    UpdateTurn& operator=(UpdateTurn&&) = delete;
    ~UpdateTurn();

    // Whether the host has asked for a close since the update was asked for. Before the bootloader is entered
    // the update then fails; after that, it flashes to its end and leaves the device closed.
    bool ClosedByHost() const;
    // Called just before the update asks its device into a bootloader: false when the update must fail
    // instead, touching nothing, for a close of the host's or the end of the process
    // (UpdateUnderWay::Commit).
    bool Commit();
    // True the first time only: the host is told once that the update waits, in the line or at the flashers'
    // hold.
    bool FirstWaitReport() { return !std::exchange(wait_reported_, true); }

private:
    friend class UpdateTurns;
    UpdateTurn(UpdateTurns& turns, uint32_t closes, UpdateUnderWay under_way)
        : turns_(&turns), closes_when_asked_(closes), under_way_(std::move(under_way)) {}

    UpdateTurns* turns_;
    uint32_t closes_when_asked_;
    UpdateUnderWay under_way_;
    bool wait_reported_ = false;
};

// Marks the device of this type and serial number as out of its application for an update of this process,
// for as long as the object lives.
class OutOfApplication : public update_turns_detail::ProcessListEntry<OutOfApplication> {
public:
    OutOfApplication(uint32_t device_type, uint32_t serial_number);
    ~OutOfApplication();
    OutOfApplication(const OutOfApplication&) = delete;
    OutOfApplication& operator=(const OutOfApplication&) = delete;

    // Whether an update of this process has that device out of its application: a close of another handle on
    // it then asks nothing of it, since a bootloader would not answer.
    static bool Holds(uint32_t device_type, uint32_t serial_number);

private:
    const uint32_t device_type_;
    const uint32_t serial_number_;
};

// On the process's list of turns for as long as it lives.
class UpdateTurns : public update_turns_detail::ProcessListEntry<UpdateTurns> {
public:
    // Known to the end of the process for as long as it lives. `close` closes the device as the host's close
    // does; an update that a close was handed to calls it as it ends. Without it, no close is handed over.
    explicit UpdateTurns(std::function<void()> close = nullptr);
    UpdateTurns(const UpdateTurns&) = delete;
    UpdateTurns& operator=(const UpdateTurns&) = delete;
    ~UpdateTurns();

    // Waits for the update before this one to end. Nothing, at once, when the calling thread runs an update
    // already (it would wait for itself), when a close of the host's comes before the turn, once the handle
    // has ended, and once the process has begun to end.
    std::optional<UpdateTurn> Take();
    // Counts a close of the host's as it is asked for, and wakes the updates that wait for their turn.
    void NoteHostClose();
    // The host has freed the handle: counts as a close, and every update asked for from now on, also by a
    // call that found the object before the free, is refused.
    void NoteHandleEnded();

    // For a close that the host asks for from a callback of an update, when it finds the connection held:
    // true when an update of another thread, asked for before the close, has its turn. That update fails or
    // flashes to its end as for any close, and then closes the device itself, so the close need not wait for
    // what that thread holds, which may be the caller's own update.
    bool HandCloseToUpdate();

    // How many updates wait for their turn.
    uint32_t Waiting() const;

private:
    friend class UpdateTurn;
    friend void update_turns_detail::End(bool at_exit);
    bool ClosedSince(uint32_t closes) const;
    void Give();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()> close_;
    std::optional<std::thread::id> running_;  // the thread of the update that has its turn
    uint32_t running_closes_ = 0;             // the closes counted when that update was asked for
    bool close_handed_ = false;
    uint32_t waiting_ = 0;
    uint32_t host_closes_ = 0;
    bool handle_ended_ = false;
};

}  // namespace vyrdax
