// Every count is a hold that the kernel keeps for its holder and gives back when its process ends, so a dead
// holder blocks nobody, and nothing in the named-object folder can hide one. There is one flasher at most:
// its hold is a name that one holder has at a time. A search takes its hold before it looks for the flasher,
// and a flasher takes its own before it counts the searches, so that of a search and a flasher that come at
// once, at least one sees the other. A search that sees a flasher before it takes its hold gives way without
// one, so that only the searches under way before a flasher keep it waiting.
#include "transports/flasher_finder_mutex.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/threads/fork_hooks.h"
#include "transports/update_line.h"

namespace vyrdax {
namespace {

constexpr std::string_view kFlasherHold = "flasherFinderSharedMem.vyr.flashers";
constexpr std::string_view kFinderHolds = "flasherFinderSharedMem.vyr.finders";
constexpr auto kFinderWait = 1000ms;
constexpr auto kPollInterval = 100ms;

using os::Presence;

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

// The updates of the calling thread that wait for the flasher lock. One more, asked for from the callback of
// such a wait, would wait for the one that waits for it.
thread_local uint32_t t_waiting = 0;

const ForkRegistration kFork(ForkStage::FlasherFinderHolds,
                             {.child = [] { t_flashers = t_finders = t_waiting = 0; }});

constinit std::atomic<void (*)()> search_meeting_point = nullptr;

}  // namespace

void SetSearchMeetingPoint(void (*meet)()) {
    search_meeting_point = meet;
}

FlasherFinderMutex::~FlasherFinderMutex() {
    GiveBack(side_ == Side::Flasher, side_ == Side::Flasher ? Held() : Slots());
}

size_t FlasherFinderMutex::Slots() const {
    return static_cast<size_t>(
        std::ranges::count_if(finder_holds_, [](const auto& hold) { return hold != nullptr; }));
}

std::optional<FlasherFinderMutex::Counts> FlasherFinderMutex::GetCounts() {
    const Presence flasher = os::NamedHold::Look(kFlasherHold);
    const auto finders = os::NamedObject::HolderCount(kFinderHolds);
    if (flasher == Presence::Unknown || !finders) return std::nullopt;
    return Counts{flasher == Presence::Held ? 1u : 0u, static_cast<uint32_t>(*finders)};
}

FlasherFinderMutex::Entry FlasherFinderMutex::Enter(bool own_flasher_passes) {
    if (side_ == Side::Flasher) {
        Presence instead = Presence::Unknown;
        if (flasher_hold_) return Entry::Refused;
        flasher_hold_ = os::NamedHold::Take(kFlasherHold, &instead);
        if (!flasher_hold_) return instead == Presence::Held ? Entry::Refused : Entry::Unavailable;
        ++t_flashers;
        return Entry::Entered;
    }
    // There is one flasher at most: when this thread holds one, that is the one, and it keeps every other
    // search out. So an update's own searches take no slot, which another process could have taken all of.
    if (own_flasher_passes && t_flashers != 0) {
        finder_holds_.push_back(nullptr);
        return Entry::Entered;
    }
    // A flasher that this thread's finder did not keep out came after it, and waits for it to end: a search
    // within an open passes it. A search that can take no slot finds nothing, as beside a flasher.
    const bool passes = t_finders != 0;
    // A search that comes while a flasher is registered gives way before it takes a slot. The flasher waits
    // for the slots, which are meant to be those of the searches under way before it: the slots of searches
    // refused one after another, as a host's threads that search in a loop make them, would keep it waiting
    // as though they ran.
    if (!passes && os::NamedHold::Look(kFlasherHold) == Presence::Held) return Entry::Refused;
    Presence instead = Presence::Unknown;
    auto hold = os::NamedObject::Create(kFinderHolds, {}, {}, &instead);
    if (!hold) return instead == Presence::Held ? Entry::Refused : Entry::Unavailable;
    if (const auto meet = search_meeting_point.load()) meet();
    if (!passes) {
        const Presence flasher = os::NamedHold::Look(kFlasherHold);
        if (flasher != Presence::Absent)
            return flasher == Presence::Held ? Entry::Refused : Entry::Unavailable;
    }
    finder_holds_.push_back(std::move(hold));
    ++t_finders;
    return Entry::Entered;
}

bool FlasherFinderMutex::Unlock() {
    if (Held() == 0) return false;
    if (side_ == Side::Flasher) {
        GiveBack(true, 1);
        flasher_hold_.reset();
    } else {
        GiveBack(false, finder_holds_.back() ? 1 : 0);
        finder_holds_.pop_back();
    }
    return true;
}

FlasherFinderMutex::Entry FlasherFinderMutex_Finder::StillClear() {
    const Presence flasher = os::NamedHold::Look(kFlasherHold);
    if (flasher == Presence::Unknown) return Entry::Unavailable;
    // As in Enter: there is one flasher at most, and when this thread holds one, that is the one; and a
    // flasher that came after a search of this thread besides this one (an open's) waits for that search.
    const bool passes = t_flashers != 0 || t_finders > Slots();
    return flasher == Presence::Held && !passes ? Entry::Refused : Entry::Entered;
}

FlasherFinderMutex::Entry FlasherFinderMutex_Finder::LockForOpen() {
    if (t_flashers != 0) return Entry::Refused;
    UpdateLinePlace place(UpdateLinePlace::Kind::Search);
    switch (place.AwaitTurn({})) {
        case UpdateLinePlace::Result::Turn:
        case UpdateLinePlace::Result::Unordered:
            break;
        case UpdateLinePlace::Result::Blind:
            return Entry::Unavailable;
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

FlasherFinderMutex::Entry FlasherFinderMutex_Flasher::Take(const std::function<bool()>& ended) {
    if (const Entry entry = Enter(/*own_flasher_passes=*/false); entry != Entry::Entered) return entry;
    bool blind = false;
    bool stopped = false;
    const auto others_ended = [&] {
        const auto finders = os::NamedObject::HolderCount(kFinderHolds);
        blind = !finders;
        if (blind || *finders == t_finders) return true;
        // Any local process may keep a search's hold, so a close ends this wait as well.
        return stopped = ended && ended();
    };
    if (PollUntil(kFinderWait, kPollInterval, others_ended) && !blind && !stopped) return Entry::Entered;
    Unlock();
    return blind ? Entry::Unavailable : Entry::Refused;
}

FlasherFinderMutex::Entry FlasherFinderMutex_Flasher::Await(const std::function<bool()>& ended,
                                                            const std::function<void()>& waiting) {
    if (t_flashers != 0 || t_waiting != 0) return Entry::Refused;
    struct Waiting {
        Waiting() { ++t_waiting; }
        ~Waiting() { --t_waiting; }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
    } const counted;
    Entry entry = Entry::Refused;
    bool tried = false;
    PollUntil(kLongestUpdate, kPollInterval, [&] {
        if (ended()) return true;
        entry = Take(ended);
        if (entry == Entry::Refused && !std::exchange(tried, true)) waiting();
        return entry != Entry::Refused;
    });
    return entry;
}

}  // namespace vyrdax
