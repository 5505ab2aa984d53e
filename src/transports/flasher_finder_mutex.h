// Keeps device searches and firmware updates apart, across processes: many searches may run at once, but
// none while a flasher is registered, and an open waits for the flasher to leave before it searches. Each
// search, open or update makes a lock object of its own and uses it on one thread. What a thread holds never
// keeps that thread out: the searches that an update makes for its own device pass its flasher, the
// searches within an open pass a flasher that waits for the open's, and an update does not wait for the
// searches of its own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ipc/shared_memory_block.h"

namespace vyrdax {

// The longest that an open waits for a firmware update under way on the machine.
inline constexpr Milliseconds kOpenWaitForUpdate = 10min;

class FlasherFinderMutex {
public:
    struct Counts {
        uint32_t flashers = 0;
        uint32_t finders = 0;

        bool operator==(const Counts&) const = default;
    };

    // Gives back what the object still holds.
    virtual ~FlasherFinderMutex();

    virtual bool Lock() = 0;
    // False when the object holds nothing.
    bool Unlock();

    // The holders in all processes; nothing when the shared block cannot be had.
    std::optional<Counts> GetCounts();

protected:
    enum class Side { Flasher, Finder };

    explicit FlasherFinderMutex(Side side) : side_(side) {}

    // Adds one to this side's count, unless a flasher is registered. `own_flasher_passes`: unless a flasher
    // of another thread is.
    bool Enter(bool own_flasher_passes);

private:
    template <typename Change>
    std::optional<Counts> Update(Change change);

    const Side side_;
    SharedMemoryBlock block_;
    // One for each count that this object has added.
    std::vector<std::unique_ptr<os::NamedObject>> holds_;
};

class FlasherFinderMutex_Finder final : public FlasherFinderMutex {
public:
    FlasherFinderMutex_Finder() : FlasherFinderMutex(Side::Finder) {}

    // For a search: false at once while a flasher of another thread is registered.
    bool Lock() override { return Enter(/*own_flasher_passes=*/true); }
    // For the search of an open: waits for the flasher that is registered to leave, for `limit` at most.
    // False at once when the flasher is this thread's own, whose device may be on its way into its
    // bootloader.
    bool LockForOpen(Milliseconds limit);
};

class FlasherFinderMutex_Flasher final : public FlasherFinderMutex {
public:
    FlasherFinderMutex_Flasher() : FlasherFinderMutex(Side::Flasher) {}

    // False at once while another flasher is registered, and after a second when searches of other threads
    // still run.
    bool Lock() override;
};

}  // namespace vyrdax
