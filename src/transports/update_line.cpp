// The shared block holds two counters: the number that the next place gets, and one below which no place
// lives any more. A place's hold is made under the block's mutex together with its number, so a number
// between the counters whose objects have no holder has left for good. The numbers count on past their
// largest into 0 again: every distance between them is taken modulo 2^64.
#include "transports/update_line.h"

#include <atomic>
#include <string>

#include "platform/log/text_log.h"
#include "platform/threads/fork_hooks.h"

namespace vyrdax {
namespace {

using Kind = UpdateLinePlace::Kind;

constexpr std::string_view kBlockName = "flasherFinderSharedMem.vyr.line";
// As long as the finder/flasher lock waits for its own block.
constexpr auto kBlockWait = 10s;
constexpr auto kLookInterval = 50ms;
// Far more opens and updates than one machine runs at once. Counters further apart than this were not
// made by the line, and a waiter never looks at more places than this.
constexpr uint64_t kMostPlaces = 1024;
// Names of the next numbers that a joiner may find taken by something that is no place before it gives up.
constexpr int kJoinAttempts = 16;

struct Counters {
    uint64_t next = 0;
    uint64_t first = 0;
};

std::string PlaceName(uint64_t number, Kind kind) {
    return std::string(kBlockName) + "." + std::to_string(number) + (kind == Kind::Search ? ".search" : "");
}

bool Lives(uint64_t number, Kind kind) {
    return os::NamedObject::MayBeHeld(PlaceName(number, kind));
}

// The places of the calling thread that have their turn, and those that wait for it; objects are not
// shared between threads.
thread_local uint32_t t_turns = 0;
thread_local uint32_t t_waiting = 0;

const ForkRegistration kFork(ForkStage::UpdateLinePlaces, {.child = [] { t_turns = t_waiting = 0; }});

void NoteLeftOut() {
    static std::atomic<bool> noted = false;
    if (!noted.exchange(true)) {
        LogMessage(
            LogLevel::Warning, "update line",
            "the line of updates cannot be used: updates and opens go on one flasher at a time, but no "
            "longer in the order in which they were asked for");
    }
}

}  // namespace

UpdateLinePlace::~UpdateLinePlace() {
    Leave();
}

bool UpdateLinePlace::Join() {
    if (!block_.Create(kBlockName, sizeof(Counters)) || !block_.Lock(kBlockWait)) return false;
    Counters counters;
    if (block_.ReadLocked(MutableBytesOf(counters)) == sizeof counters) {
        // The counters may have been written by anyone: no more places than the most that can live are
        // looked at, and the first counter is never past the next.
        if (counters.next - counters.first > kMostPlaces) counters.first = counters.next - kMostPlaces;
        // A number whose name something else has taken is passed over, by this joiner and by every waiter.
        for (int attempt = 0; attempt < kJoinAttempts && !hold_; ++attempt) {
            hold_ = os::NamedObject::Create(PlaceName(counters.next, kind_));
            number_ = counters.next++;
        }
        first_ = counters.first;
        block_.WriteLocked(BytesOf(counters));
    }
    block_.Unlock();
    return hold_ != nullptr;
}

std::optional<uint64_t> UpdateLinePlace::Ahead() {
    while (first_ != number_ && !Lives(first_, Kind::Update) && !Lives(first_, Kind::Search)) ++first_;
    for (uint64_t number = first_; number != number_; ++number) {
        if (Lives(number, Kind::Update) || (kind_ == Kind::Update && Lives(number, Kind::Search)))
            return number;
    }
    return std::nullopt;
}

UpdateLinePlace::Result UpdateLinePlace::AwaitTurn(const Watch& watch) {
    if (unordered_) return Result::Unordered;
    // An update from within the wait of its thread's own place could only flash out of turn; a search
    // passes, and meets the flasher lock as before.
    if (t_waiting != 0 && kind_ == Kind::Update) return Result::Nested;
    if (turn_ || t_turns != 0 || t_waiting != 0) return Result::Turn;
    if (!Join()) {
        block_.Close();
        NoteLeftOut();
        unordered_ = true;
        return Result::Unordered;
    }
    ++t_waiting;
    const Result result = Wait(watch);
    --t_waiting;
    if (result != Result::Turn) {
        Leave();
        return result;
    }
    turn_ = true;
    ++t_turns;
    return result;
}

UpdateLinePlace::Result UpdateLinePlace::Wait(const Watch& watch) {
    bool announced = false;
    std::optional<uint64_t> waited_for;
    Deadline deadline(kLongestUpdate);
    for (;;) {
        if (watch.ended && watch.ended()) return Result::Ended;
        const std::optional<uint64_t> ahead = Ahead();
        if (!ahead) return Result::Turn;
        if (ahead != waited_for) {
            waited_for = ahead;
            deadline = Deadline(kLongestUpdate);
        }
        if (!std::exchange(announced, true) && watch.waiting) watch.waiting();
        if (deadline.Expired()) return Result::Overdue;
        SleepFor(kLookInterval);
    }
}

void UpdateLinePlace::Leave() {
    if (!hold_) return;
    if (std::exchange(turn_, false)) --t_turns;
    // At the front, this place lets the next joiner start its look from the next number.
    const bool at_front = first_ == number_;
    if (at_front && block_.Lock(kBlockWait)) {
        Counters counters;
        if (block_.ReadLocked(MutableBytesOf(counters)) == sizeof counters &&
            number_ - counters.first < counters.next - counters.first) {
            counters.first = number_ + 1;
            block_.WriteLocked(BytesOf(counters));
        }
        block_.Unlock();
    }
    hold_.reset();
}

}  // namespace vyrdax
