// Every count is a hold on a named object, which the kernel gives back when its process ends, so a dead
// holder blocks nobody. The shared block publishes the counts and its mutex orders all changes.
#include "transports/flasher_finder_mutex.h"

#include <algorithm>
#include <utility>

#include "platform/threads/fork_hooks.h"
#include "transports/update_line.h"

namespace vyrdax {
namespace {

constexpr std::string_view kBlockName = "flasherFinderSharedMem.vyr";
constexpr std::string_view kFlasherHolds = "flasherFinderSharedMem.vyr.flashers";
constexpr std::string_view kFinderHolds = "flasherFinderSharedMem.vyr.finders";
constexpr auto kFinderWait = 1000ms;
// Each holder keeps the block for a moment. One that keeps it longer has died while a forked child kept its
// lock alive, and a search or an update then fails rather than waits for ever.
constexpr auto kBlockWait = 10s;
constexpr auto kPollInterval = 100ms;

uint32_t HoldsOn(std::string_view name) {
    return static_cast<uint32_t>(os::NamedObject::HolderCount(name));
}

// The counts that the calling thread holds, by side. Lock objects are not shared between threads.
thread_local uint32_t t_flashers = 0;
thread_local uint32_t t_finders = 0;

uint32_t& HeldByThisThread(bool flasher) {
    return flasher ? t_flashers : t_finders;
}

// Never below 0: a forked child, whose thread holds nothing, may still destroy the objects that it copied.
void GiveBack(bool flasher, size_t count) {
    uint32_t& held = HeldByThisThread(flasher);
    held -= static_cast<uint32_t>(std::min<size_t>(held, count));
}

// The updates of the calling thread that wait for the flasher lock outside the line. One more, asked for from
// the callback of such a wait, would wait for the one that waits for it, and then flash out of turn.
thread_local uint32_t t_waiting_outside = 0;

const ForkRegistration kFork(ForkStage::FlasherFinderHolds,
                             {.child = [] { t_flashers = t_finders = t_waiting_outside = 0; }});

}  // namespace

FlasherFinderMutex::~FlasherFinderMutex() {
    if (holds_.empty()) return;
    GiveBack(side_ == Side::Flasher, holds_.size());
    Update([&] { holds_.clear(); });
}

template <typename Change>
std::optional<FlasherFinderMutex::Counts> FlasherFinderMutex::Update(Change change) {
    if (!block_.Create(kBlockName, sizeof(Counts)) || !block_.Lock(kBlockWait)) return std::nullopt;
    change();
    const Counts counts{HoldsOn(kFlasherHolds), HoldsOn(kFinderHolds)};
    block_.WriteLocked(BytesOf(counts));
    block_.Unlock();
    return counts;
}

std::optional<FlasherFinderMutex::Counts> FlasherFinderMutex::GetCounts() {
    return Update([] {});
}

FlasherFinderMutex::Entry FlasherFinderMutex::Enter(bool own_flasher_passes) {
    const bool flasher = side_ == Side::Flasher;
    // There is one flasher at most: when this thread holds one, that is the one. A flasher that this thread's
    // finder did not keep out came after it, and waits for it to end: a search within an open passes it.
    const bool passes = !flasher && (t_finders != 0 || (own_flasher_passes && t_flashers != 0));
    const size_t held = holds_.size();
    bool refused = false;
    const bool had_block = Update([&] {
                               refused = !passes && HoldsOn(kFlasherHolds) != 0;
                               if (refused) return;
                               auto hold = os::NamedObject::Create(flasher ? kFlasherHolds : kFinderHolds);
                               if (hold) holds_.push_back(std::move(hold));
                           }).has_value();
    if (holds_.size() != held) {
        ++HeldByThisThread(flasher);
        return Entry::Entered;
    }
    return had_block && refused ? Entry::Refused : Entry::Unavailable;
}

bool FlasherFinderMutex::Unlock() {
    if (holds_.empty()) return false;
    GiveBack(side_ == Side::Flasher, 1);
    return Update([&] { holds_.pop_back(); }).has_value();
}

FlasherFinderMutex::Entry FlasherFinderMutex_Finder::StillClear() {
    const auto counts = GetCounts();
    if (!counts) return Entry::Unavailable;
    // As in Enter: there is one flasher at most, and when this thread holds one, that is the one; and a
    // flasher that came after a search of this thread besides this one (an open's) waits for that search.
    const bool passes = t_flashers != 0 || t_finders > Held();
    return counts->flashers != 0 && !passes ? Entry::Refused : Entry::Entered;
}

FlasherFinderMutex::Entry FlasherFinderMutex_Finder::LockForOpen() {
    if (t_flashers != 0) return Entry::Refused;
    UpdateLinePlace place(UpdateLinePlace::Kind::Search);
    switch (place.AwaitTurn({})) {
        case UpdateLinePlace::Result::Turn:
        case UpdateLinePlace::Result::Unordered:
            break;
        default:
            return Entry::Refused;
    }
    // A flasher that took no place, as a recovery within a connect does, holds the machine for a moment.
    Entry entry = Entry::Refused;
    PollUntil(kLongestUpdate, kPollInterval, [&] {
        entry = Enter(/*own_flasher_passes=*/false);
        return entry != Entry::Refused;
    });
    return entry;
}

bool FlasherFinderMutex_Flasher::Lock() {
    if (Enter(/*own_flasher_passes=*/false) != Entry::Entered) return false;
    const auto others_ended = [&] {
        const auto counts = GetCounts();
        return counts && counts->finders == t_finders;
    };
    if (PollUntil(kFinderWait, kPollInterval, others_ended)) return true;
    Unlock();
    return false;
}

bool FlasherFinderMutex_Flasher::LockOutsideTheLine(const std::function<bool()>& ended,
                                                    const std::function<void()>& waiting) {
    if (t_flashers != 0 || t_waiting_outside != 0) return false;
    struct Waiting {
        Waiting() { ++t_waiting_outside; }
        ~Waiting() { --t_waiting_outside; }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
    } const counted;
    bool locked = false;
    bool tried = false;
    PollUntil(kLongestUpdate, kPollInterval, [&] {
        if (ended()) return true;
        locked = Lock();
        if (!locked && !std::exchange(tried, true)) waiting();
        return locked;
    });
    return locked;
}

}  // namespace vyrdax
