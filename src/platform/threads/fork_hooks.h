// What the library's process-wide state does when the host forks, for every such object in one table.
//
// A forked child goes on in the one thread that forked, with a copy of every lock as the parent's threads
// held it at that moment and of every object that they were changing. So each process-wide object that a
// child's calls can meet is, around each fork, one of two kinds:
//   held:    its lock is taken in the forking thread before the fork, once the threads that hold it let go,
//            and given back after it in both processes, so the child finds the lock free and the object
//            whole. For locks that are held only for a moment.
//   renewed: the child puts a fresh object in the place of its copy and never touches the old one again.
//            For locks that are held across long waits, such as a whole search, for which a fork must not
//            wait, and for what is the parent's alone, such as its sockets and threads.
// Held stages are taken in the order below and given back in the other. A lock that is ever taken while
// another is held stands below it, so the fork never waits for a thread that waits for the fork.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vyrdax {

enum class ForkStage : uint8_t {
    // Renewed; each hook's `prepare` only makes sure that the object is not half made at the fork.
    Discovery,           // the search lock and the finder of the device service
    DiscoveryAdapters,   // the Ethernet adapters that discovery holds open
    NamedMutexes,        // this process's table of named mutexes, which is held while one is made
    FpgaLibrary,         // the lock over a whole FPGA flash
    TimeZones,           // the list that is read once, under its lock
    FlasherFinderHolds,  // what the forking thread holds of the finder/flasher lock, which stays the parent's
    UpdateLinePlaces,    // whether the forking thread has a place in the line of updates, which stays the
                         // parent's
    // Held.
    ProcessUpdates,  // the updates of the process, which its end waits for
    FirmwareBundle,
    PacketCapture,
    BridgeLibrary,
    NetworkServices,
    UpdateConsole,
    UpdateDialog,
    MacVendors,
    HandleRegistry,
    ProblemLog,  // writes to the text log under its lock
    TextLog,
    NamedHolds,  // the sockets that hold names, which a child gets as fresh ones that hold nothing
    Count,
};

struct ForkHooks {
    void (*prepare)() = nullptr;  // before the fork, in the forking thread
    void (*parent)() = nullptr;   // after it, in the parent
    void (*child)() = nullptr;    // after it, in the child
};

// Puts one stage's hooks in force for as long as the library stays loaded. Each stage has one, made at
// namespace scope beside the object, so that it is in force before any host thread can call the library:
//     const ForkRegistration kFork(ForkStage::TextLog, HoldAroundFork<TextLogMutex>());
class ForkRegistration {
public:
    ForkRegistration(ForkStage stage, ForkHooks hooks);
};

// The lock that a held stage took, which the same stage gives back after the fork.
template <auto& TheLock>
constinit std::remove_reference_t<decltype(TheLock())>* held_for_fork = nullptr;

// The hooks of a held stage. `TheLock` returns the lock, and makes its object if that has no cost.
template <auto& TheLock>
constexpr ForkHooks HoldAroundFork() {
    return {
        [] { (held_for_fork<TheLock> = &TheLock())->lock(); },
        [] { held_for_fork<TheLock>->unlock(); },
        [] { held_for_fork<TheLock>->unlock(); },
    };
}

// The hooks of a renewed stage. `TheStorage` returns the NoDestructor that holds the object, and makes it if
// it is not yet made.
template <auto& TheStorage>
constexpr ForkHooks RenewAfterFork() {
    return {.prepare = [] { TheStorage(); }, .child = [] { TheStorage().Renew(); }};
}

}  // namespace vyrdax
