// The machine's line of firmware updates, across threads and processes: one update flashes at a time, and
// each takes its turn in the order in which it joined. The opens that wait for updates around their search
// join the same line, so that no newcomer overtakes a waiter; their searches run side by side, since a
// search's place waits only for the updates ahead of it, and an update's for every place.
//
// A place is a hold on a name of its own (os::NamedHold), numbered by a counter in a shared block. The
// kernel gives a hold back when its process ends, so a waiter skips the place of a process that has died,
// holder or waiter, at its next look; a forked child keeps none of its parent's places. Nothing in the
// named-object folder can hide a place from the waiters of its block.
//
// The block is a file in a folder that every local user can write, so what is found there is checked:
// counters that cannot be are mended, a number whose name another process holds is passed over by its joiner
// and by every place after it, wherever it stands, and a line whose block cannot be used is left out. The
// line gives only the order: the flasher lock, which every update waits for in its turn, keeps two updates
// from flashing at once, also when the counters lie.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/ipc/shared_memory_block.h"

namespace vyrdax {

// The longest that a waiter allows the place at the head of the line, the one that holds the machine, before
// it gives up. Counted anew for each place that comes to the head, so that a long line fails nobody whose
// updates ahead each end in time. The library gives no update as a whole a bound of its own (each request of
// a bootloader has one, and the flashing of an image sends as many requests as its blocks need), so this is
// three times the 10 minutes that an open used to allow a whole update, itself well over the few minutes that
// the longest of the library's updates, the Talmo3 family's four chips, take.
inline constexpr Milliseconds kLongestUpdate = 30min;

// A place in the line. One object is used on one thread.
class UpdateLinePlace {
public:
    enum class Kind {
        Update,  // waits for every place ahead
        Search,  // the search of an open: waits only for the updates ahead
    };

    enum class Result {
        Turn,       // every place ahead that this one waits for has left the line
        Ended,      // the caller's `ended` came true
        Overdue,    // the place ahead stayed for longer than kLongestUpdate
        Nested,     // called from within the wait of this thread's own place, which would wait for itself
        Unordered,  // the line's shared block cannot be used: the caller goes on without a place
        Blind,      // this process cannot look at a place, as when it is out of descriptors
    };

    struct Watch {
        std::function<bool()> ended;  // asked before each look, also at the block's lock; true ends the wait
        std::function<void()> waiting;  // called once, when there is a place ahead
    };

    // Far more opens and updates than one machine runs at once. Counters further apart than this were not
    // made by the line, and a waiter never looks at more places than this.
    static constexpr uint64_t kMostPlaces = 1024;
    // A bit for each number, at the number modulo kMostPlaces.
    using Marks = std::array<uint64_t, kMostPlaces / 64>;

    explicit UpdateLinePlace(Kind kind = Kind::Update) : kind_(kind) {}
    UpdateLinePlace(const UpdateLinePlace&) = delete;
    UpdateLinePlace& operator=(const UpdateLinePlace&) = delete;
    // Leaves the line.
    ~UpdateLinePlace();

    // Joins the line at its end and waits for its turn. The block's lock is waited for 10 s at most, by each
    // join, and then the place is left out. A thread whose own place has its turn already (an
    // update that opens or searches for its device) has its turn at once, without a second place. So has a
    // search of a thread whose own place still waits; an update there is refused at once. The library's opens
    // and updates from a callback of an update never come here (update_callbacks.h).
    Result AwaitTurn(const Watch& watch);
    // Leaves the line, as the destructor does; the next place has its turn.
    void Leave();
    // Whether AwaitTurn went on without the line.
    bool LeftOut() const { return unordered_; }

private:
    enum class Joined { InLine, Ended, LeftOut, Blind };
    struct Ahead {
        std::optional<uint64_t> number;  // the first place ahead of this one that it waits for
        bool blind = false;              // a place could not be looked at
    };

    Joined Join(const Watch& watch);
    Result Wait(const Watch& watch);
    Ahead Look();

    const Kind kind_;
    SharedMemoryBlock block_;
    std::unique_ptr<os::NamedHold> hold_;
    bool turn_ = false;
    bool unordered_ = false;
    uint64_t number_ = 0;
    uint64_t first_ = 0;  // no place from the block's first counter up to this one lives
    Marks passed_{};      // the numbers ahead of this one that a joiner passed over: they are no places
};

}  // namespace vyrdax
