// The machine's line of firmware updates, across threads and processes: one update flashes at a time, and
// each takes its turn in the order in which it joined. The opens that wait for updates around their search
// join the same line, so that no newcomer overtakes a waiter.
//
// A place is a hold on a named object of its own, numbered by a counter in a shared block beside the
// finder/flasher counts. The kernel gives a hold back when its process ends, so a waiter skips the place of
// a process that has died, holder or waiter, at its next look. A forked child keeps the places that its
// parent held at the fork for as long as it lives; the bound below is what ends a wait for them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/ipc/shared_memory_block.h"

namespace vyrdax {

// The longest that a waiter allows the place just ahead of it, before it gives up. Counted anew for each
// place ahead, so that a long line fails nobody whose updates ahead each end in time. The library gives no
// update as a whole a bound of its own (each request of a bootloader has one, and the flashing of an image
// sends as many requests as its blocks need), so this is three times the 10 minutes that an open used to
// allow a whole update, itself well over the few minutes that the longest of the library's updates, the
// Talmo3 family's four chips, take.
inline constexpr Milliseconds kLongestUpdate = 30min;

// A place in the line. One object is used on one thread.
class UpdateLinePlace {
public:
    enum class Result {
        Turn,         // every place ahead has left the line
        Ended,        // the caller's `ended` came true
        Overdue,      // the place ahead stayed for longer than kLongestUpdate
        Unavailable,  // the line's shared block could not be had for 10 s, or no place could be made
    };

    struct Watch {
        std::function<bool()> ended;    // asked at each look; true ends the wait
        std::function<void()> waiting;  // called once, when there is a place ahead
    };

    UpdateLinePlace() = default;
    UpdateLinePlace(const UpdateLinePlace&) = delete;
    UpdateLinePlace& operator=(const UpdateLinePlace&) = delete;
    // Leaves the line.
    ~UpdateLinePlace();

    // Joins the line at its end and waits for its turn. A thread that holds a place of its own already
    // (an update that opens or searches for its device) has its turn at once, without a second place.
    Result AwaitTurn(const Watch& watch);
    // Leaves the line, as the destructor does; the next place has its turn.
    void Leave();

private:
    bool Join();
    // The first place ahead of this one that still lives; none when this place is at the front.
    std::optional<uint64_t> Ahead();

    SharedMemoryBlock block_;
    std::unique_ptr<os::NamedObject> hold_;
    uint64_t number_ = 0;
    uint64_t first_ = 0;  // no place below this one lives
};

}  // namespace vyrdax
