// The one place that decides what the updates of one driver may still do where they meet each other and the
// host's closes: updates take turns; a close counts against every update that has not yet entered a
// bootloader, also one that still waits for its turn; an update that has entered one flashes to its end but
// does not connect again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace vyrdax {

class UpdateTurns;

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

private:
    friend class UpdateTurns;
    UpdateTurn(UpdateTurns& turns, uint32_t closes) : turns_(&turns), closes_when_asked_(closes) {}

    UpdateTurns* turns_;
    uint32_t closes_when_asked_;
};

class UpdateTurns {
public:
    // Waits for the update before this one to end. Nothing, at once, when the calling thread runs an update
    // already (it would wait for itself), when a close of the host's comes before the turn, or once the
    // handle has ended.
    std::optional<UpdateTurn> Take();
    // Counts a close of the host's as it is asked for, and wakes the updates that wait for their turn.
    void NoteHostClose();
    // The host has freed the handle: counts as a close, and every update asked for from now on, also by a
    // call that found the object before the free, is refused.
    void NoteHandleEnded();

    // How many updates wait for their turn.
    uint32_t Waiting() const;

private:
    friend class UpdateTurn;
    bool ClosedSince(uint32_t closes) const;
    void Give();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::thread::id> running_;  // the thread of the update that has its turn
    uint32_t waiting_ = 0;
    uint32_t host_closes_ = 0;
    bool handle_ended_ = false;
};

}  // namespace vyrdax
