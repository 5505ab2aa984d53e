// Keeps device searches and firmware flashing apart, across processes: many searches may run at once,
// but none while a flasher is registered. Each search or update makes a lock object of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ipc/shared_memory_block.h"

namespace vyrdax {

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

    // Adds one to this side's count, unless a flasher is registered.
    bool Enter();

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

    // False at once while a flasher is registered.
    bool Lock() override { return Enter(); }
};

class FlasherFinderMutex_Flasher final : public FlasherFinderMutex {
public:
    FlasherFinderMutex_Flasher() : FlasherFinderMutex(Side::Flasher) {}

    // False at once while another flasher is registered, and after a second when searches still run.
    bool Lock() override;
};

}  // namespace vyrdax
