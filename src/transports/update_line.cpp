// The shared block holds two counters: the number that the next place gets, and one below which no place
// lives any more. A place's hold is made under the block's mutex together with its number, so a number
// below the counter whose object has no holder has left for good.
#include "transports/update_line.h"

#include <string>

#include "platform/threads/fork_hooks.h"

namespace vyrdax {
namespace {

constexpr std::string_view kBlockName = "flasherFinderSharedMem.vyr.line";
// As long as the finder/flasher lock waits for its own block.
constexpr auto kBlockWait = 10s;
constexpr auto kLookInterval = 50ms;

struct Counters {
    uint64_t next = 0;
    uint64_t first = 0;
};

std::string PlaceName(uint64_t number) {
    return std::string(kBlockName) + "." + std::to_string(number);
}

// The places that the calling thread holds; objects are not shared between threads.
thread_local uint32_t t_places = 0;

const ForkRegistration kFork(ForkStage::UpdateLinePlaces, {.child = [] { t_places = 0; }});

}  // namespace

UpdateLinePlace::~UpdateLinePlace() {
    Leave();
}

bool UpdateLinePlace::Join() {
    if (!block_.Create(kBlockName, sizeof(Counters)) || !block_.Lock(kBlockWait)) return false;
    Counters counters;
    if (block_.ReadLocked(MutableBytesOf(counters)) == sizeof counters) {
        hold_ = os::NamedObject::Create(PlaceName(counters.next));
        if (hold_) {
            number_ = counters.next++;
            first_ = counters.first;
            block_.WriteLocked(BytesOf(counters));
        }
    }
    block_.Unlock();
    return hold_ != nullptr;
}

std::optional<uint64_t> UpdateLinePlace::Ahead() {
    for (; first_ < number_; ++first_) {
        if (os::NamedObject::Exists(PlaceName(first_))) return first_;
    }
    return std::nullopt;
}

UpdateLinePlace::Result UpdateLinePlace::AwaitTurn(const Watch& watch) {
    if (hold_ || t_places != 0) return Result::Turn;
    if (!Join()) return Result::Unavailable;
    ++t_places;

    std::optional<uint64_t> ahead = Ahead();
    if (ahead && watch.waiting) watch.waiting();
    while (ahead) {
        const uint64_t waited_for = *ahead;
        const Deadline deadline(kLongestUpdate);
        while (ahead == waited_for) {
            if (watch.ended && watch.ended()) {
                Leave();
                return Result::Ended;
            }
            if (deadline.Expired()) {
                Leave();
                return Result::Overdue;
            }
            SleepFor(kLookInterval);
            ahead = Ahead();
        }
    }
    return Result::Turn;
}

void UpdateLinePlace::Leave() {
    if (!hold_) return;
    --t_places;
    // At the front, this place lets the next joiner start its look from the next number.
    const bool at_front = first_ == number_;
    if (at_front && block_.Lock(kBlockWait)) {
        Counters counters;
        if (block_.ReadLocked(MutableBytesOf(counters)) == sizeof counters && counters.first <= number_) {
            counters.first = number_ + 1;
            block_.WriteLocked(BytesOf(counters));
        }
        block_.Unlock();
    }
    hold_.reset();
}

}  // namespace vyrdax
