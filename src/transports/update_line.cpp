// The shared block holds two counters, the number that the next place gets and one below which no place
// lives any more, and a mark for each number that a joiner passed over. A place's hold is made under the
// block's mutex together with its number, so a number between the counters whose name has no holder has
// left for good, and one that a joiner found held by another process is no place at all: each joiner copies
// the marks of the numbers ahead of it, which no later joiner changes. The numbers count on past their
// largest into 0 again: every distance between them is taken modulo 2^64.
//
// A place is a name that one holder has at a time (os::NamedHold), which nothing in the folder can hide.
// The block is a file there, which anyone may remove or write: counters that lie, or a block that two
// groups of places see in two files, cost the line its order, never its exclusion, which the flasher lock
// gives (flasher_finder_mutex.h).
#include "transports/update_line.h"

#include <atomic>
#include <cerrno>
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
// Names of the next numbers that a joiner may find taken by something that is no place before it gives up.
constexpr int kJoinAttempts = 16;

struct Counters {
    uint64_t next = 0;
    uint64_t first = 0;
};

struct Block {
    Counters counters;
    UpdateLinePlace::Marks passed{};  // by number modulo kMostPlaces: a joiner passed over the last one there
};

std::string PlaceName(uint64_t number, Kind kind) {
    return std::string(kBlockName) + "." + std::to_string(number) + (kind == Kind::Search ? ".search" : "");
}

os::Presence PresenceOf(uint64_t number, Kind kind) {
    return os::NamedHold::Look(PlaceName(number, kind));
}

Kind OtherKind(Kind kind) {
    return kind == Kind::Update ? Kind::Search : Kind::Update;
}

bool Marked(const UpdateLinePlace::Marks& marks, uint64_t number) {
    const uint64_t bit = number % (marks.size() * 64);
    return ((marks[bit / 64] >> (bit % 64)) & 1) != 0;
}

void Mark(UpdateLinePlace::Marks& marks, uint64_t number, bool marked) {
    const uint64_t bit = number % (marks.size() * 64);
    const uint64_t mask = uint64_t{1} << (bit % 64);
    marks[bit / 64] = marked ? marks[bit / 64] | mask : marks[bit / 64] & ~mask;
}

// The places of the calling thread that have their turn, and those that wait for it; objects are not
// shared between threads.
thread_local uint32_t t_turns = 0;
thread_local uint32_t t_waiting = 0;

const ForkRegistration kFork(ForkStage::UpdateLinePlaces, {.child = [] { t_turns = t_waiting = 0; }});

// Once for each process, however often its joins are left out.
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

UpdateLinePlace::Joined UpdateLinePlace::Join(const Watch& watch) {
    // A block that cannot be had for want of descriptors or memory is one that this process cannot look at:
    // the caller then fails rather than goes on without the line. The failed call's errno tells that from
    // something planted at the block's name; a failure that sets none (a block too small) must not be judged
    // by what an earlier call left there.
    const auto unusable = [] {
        return errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENOBUFS ? Joined::Blind
                                                                                         : Joined::LeftOut;
    };
    // A close ends both waits: the block's gate and its lock may be kept by a process that does not run.
    bool ended = false;
    const auto ask = [&] { return ended = watch.ended && watch.ended(); };
    errno = 0;
    if (!block_.Create(kBlockName, sizeof(Block), ask)) return ended ? Joined::Ended : unusable();
    errno = 0;
    if (!block_.Lock(kBlockWait, ask)) return ended ? Joined::Ended : unusable();
    Joined joined = Joined::LeftOut;
    Block block;
    if (block_.ReadLocked(MutableBytesOf(block)) == sizeof block) {
        Counters& counters = block.counters;
        // The counters may have been written by anyone: no more places than the most that can live are
        // looked at, and the first counter is never past the next.
        const auto mend = [&] {
            if (counters.next - counters.first > kMostPlaces) counters.first = counters.next - kMostPlaces;
        };
        mend();
        // A number of which another process holds a name, of either kind, is no place: it is marked, so that
        // this joiner and every waiter after it pass over it.
        for (int attempt = 0; attempt < kJoinAttempts && joined == Joined::LeftOut; ++attempt) {
            number_ = counters.next++;
            os::Presence instead = os::Presence::Held;
            hold_ = os::NamedHold::Take(PlaceName(number_, kind_), &instead);
            if (hold_) instead = PresenceOf(number_, OtherKind(kind_));
            if (instead != os::Presence::Absent) hold_.reset();
            if (hold_) joined = Joined::InLine;
            if (instead == os::Presence::Unknown) joined = Joined::Blind;
            Mark(block.passed, number_, !hold_);
        }
        // Once more after the numbers passed over, so that no mark stands for two numbers that a look meets.
        mend();
        first_ = counters.first;
        passed_ = block.passed;
        block_.WriteLocked(BytesOf(block));
    }
    block_.Unlock();
    return joined;
}

UpdateLinePlace::Ahead UpdateLinePlace::Look() {
    using os::Presence;
    const auto lives = [&](uint64_t number, Kind kind) -> std::optional<bool> {
        const Presence presence = PresenceOf(number, kind);
        if (presence == Presence::Unknown) return std::nullopt;
        return presence == Presence::Held;
    };
    for (; first_ != number_; ++first_) {
        if (Marked(passed_, first_)) continue;
        const auto update = lives(first_, Kind::Update);
        const auto search = update && !*update ? lives(first_, Kind::Search) : std::optional(false);
        if (!update || !search) return {.blind = true};
        if (*update || *search) break;
    }
    for (uint64_t number = first_; number != number_; ++number) {
        if (Marked(passed_, number)) continue;
        const auto update = lives(number, Kind::Update);
        if (!update) return {.blind = true};
        if (*update) return {.number = number};
        if (kind_ != Kind::Update) continue;
        const auto search = lives(number, Kind::Search);
        if (!search) return {.blind = true};
        if (*search) return {.number = number};
    }
    return {};
}

UpdateLinePlace::Result UpdateLinePlace::AwaitTurn(const Watch& watch) {
    if (unordered_) return Result::Unordered;
    // An update from within the wait of its thread's own place could only flash out of turn; a search
    // passes, and meets the flasher lock as before.
    if (t_waiting != 0 && kind_ == Kind::Update) return Result::Nested;
    if (turn_ || t_turns != 0 || t_waiting != 0) return Result::Turn;
    switch (Join(watch)) {
        case Joined::InLine:
            break;
        case Joined::Ended:
            Leave();
            return Result::Ended;
        case Joined::Blind:
            Leave();
            block_.Close();
            return Result::Blind;
        case Joined::LeftOut:
            hold_.reset();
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
        const Ahead ahead = Look();
        if (ahead.blind) return Result::Blind;
        if (!ahead.number) return Result::Turn;
        if (ahead.number != waited_for) {
            waited_for = ahead.number;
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
    // At the front, this place lets the next joiner start its look from the next number. Never waited for:
    // when the block's lock is busy, the next joiner passes over this number, which nobody holds.
    const bool at_front = first_ == number_;
    if (at_front && block_.Lock(0ms)) {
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
