// Every count is a hold on a named object, which the kernel gives back when its process ends, so a dead
// holder blocks nobody. The shared block publishes the counts and its mutex orders all changes.
#include "transports/flasher_finder_mutex.h"

namespace vyrdax {
namespace {

constexpr std::string_view kBlockName = "flasherFinderSharedMem.vyr";
constexpr std::string_view kFlasherHolds = "flasherFinderSharedMem.vyr.flashers";
constexpr std::string_view kFinderHolds = "flasherFinderSharedMem.vyr.finders";
constexpr auto kFinderWait = 1000ms;
constexpr auto kFinderPollInterval = 100ms;

uint32_t HoldsOn(std::string_view name) {
    return static_cast<uint32_t>(os::NamedObject::HolderCount(name));
}

}  // namespace

FlasherFinderMutex::~FlasherFinderMutex() {
    if (!holds_.empty()) Update([&] { holds_.clear(); });
}

template <typename Change>
std::optional<FlasherFinderMutex::Counts> FlasherFinderMutex::Update(Change change) {
    if (!block_.Create(kBlockName, sizeof(Counts)) || !block_.Lock(kForever)) return std::nullopt;
    change();
    const Counts counts{HoldsOn(kFlasherHolds), HoldsOn(kFinderHolds)};
    block_.WriteLocked(BytesOf(counts));
    block_.Unlock();
    return counts;
}

std::optional<FlasherFinderMutex::Counts> FlasherFinderMutex::GetCounts() {
    return Update([] {});
}

bool FlasherFinderMutex::Enter() {
    const size_t held = holds_.size();
    Update([&] {
        if (HoldsOn(kFlasherHolds) != 0) return;
        auto hold = os::NamedObject::Create(side_ == Side::Flasher ? kFlasherHolds : kFinderHolds);
        if (hold) holds_.push_back(std::move(hold));
    });
    return holds_.size() > held;
}

bool FlasherFinderMutex::Unlock() {
    return !holds_.empty() && Update([&] { holds_.pop_back(); });
}

bool FlasherFinderMutex_Flasher::Lock() {
    if (!Enter()) return false;
    const auto searches_ended = [&] {
        const auto counts = GetCounts();
        return counts && counts->finders == 0;
    };
    if (PollUntil(kFinderWait, kFinderPollInterval, searches_ended)) return true;
    Unlock();
    return false;
}

}  // namespace vyrdax
