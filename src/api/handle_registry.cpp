#include "api/handle_registry.h"

#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include "api/library/startup.h"
#include "platform/no_destructor.h"
#include "platform/os/system.h"
#include "platform/threads/fork_hooks.h"

namespace vyrdax {
namespace {

struct Entry {
    std::shared_ptr<IDaxBase> object;
    // The process that opened it. A forked child has a copy of the entry, but not of the threads behind it.
    uint32_t process = 0;
    // Set in a child that let go of the handle, which then names nothing there. The object stays in the entry
    // for good: its destructor would join threads that the child does not have and say goodbye to a device
    // that is still the parent's. Marking it needs no memory, so letting go cannot fail.
    bool let_go = false;
};

using DaxHandleMap = std::map<DaxHandle, Entry>;

// Far from any number that a host might pass by mistake, such as an index or a serial number.
constexpr DaxHandle kFirstHandle = 0x0000'DA00'0000'0001;

struct Registry {
    std::mutex mutex;
    DaxHandleMap objects;
    DaxHandle next_handle = kFirstHandle;
    DaxHandle discovery_context = 0;
    // This process, kept so that a lookup needs no system call; a fork's child sets it anew.
    uint32_t process = os::CurrentProcessId();

    // Null for a handle that names nothing here.
    Entry* Live(DaxHandle handle) {
        const auto found = objects.find(handle);
        return found == objects.end() || found->second.let_go ? nullptr : &found->second;
    }
    // The same, and null in a forked child for a handle that it inherited: a call on that object could wait
    // for ever for what one of the parent's threads held at the fork.
    Entry* Own(DaxHandle handle) {
        Entry* const entry = Live(handle);
        return entry && entry->process == process ? entry : nullptr;
    }
};

Registry& TheRegistry() {
    static NoDestructor<Registry> registry;
    return *registry;
}

std::mutex& RegistryMutex() {
    return TheRegistry().mutex;
}

// In a child, which starts without a context as a new process does: every device is its parent's.
void ReleaseInChild() {
    Registry& registry = TheRegistry();
    registry.discovery_context = 0;
    registry.process = os::CurrentProcessId();
    registry.mutex.unlock();
}

// A fork waits until no other thread holds the registry, so that a child finds it whole and free: its close
// or free of an inherited handle then waits for nothing. No call is made under the lock, so the fork waits
// for a lookup at most.
const ForkRegistration kFork(ForkStage::HandleRegistry, {
                                                            .prepare = [] { RegistryMutex().lock(); },
                                                            .parent = [] { RegistryMutex().unlock(); },
                                                            .child = ReleaseInChild,
                                                        });

// Runs `step` with the registry locked. An object that it returns outlives the lock.
template <typename Step>
auto Locked(Step&& step) {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    return step(registry);
}

DaxHandle DiscoveryContext() {
    return Locked([](Registry& registry) { return registry.discovery_context; });
}

}  // namespace

DaxHandle RegisterDaxObject(std::unique_ptr<IDaxBase> object) {
    Entry entry{.object = std::move(object), .process = os::CurrentProcessId()};
    return Locked([&](Registry& registry) {
        registry.objects.emplace(registry.next_handle, std::move(entry));
        return registry.next_handle++;
    });
}

void FreeDaxObject(DaxHandle handle) {
    const uint32_t process = os::CurrentProcessId();
    const auto object = Locked([&](Registry& registry) -> std::shared_ptr<IDaxBase> {
        Entry* const entry = registry.Live(handle);
        if (!entry) return nullptr;
        if (entry->process != process) {
            entry->let_go = true;
            return nullptr;
        }
        return std::move(registry.objects.extract(handle).mapped().object);
    });
    if (!object) return;
    int32_t unwanted = 0;
    object->ClosePortForFree(unwanted);
}

bool LetGoIfInherited(DaxHandle handle) {
    const uint32_t process = os::CurrentProcessId();
    return Locked([&](Registry& registry) {
        Entry* const entry = registry.Live(handle);
        if (!entry || entry->process == process) return false;
        return entry->let_go = true;
    });
}

void UnregisterAllDaxObjects() {
    const uint32_t process = os::CurrentProcessId();
    DaxHandleMap own = Locked([&](Registry& registry) {
        registry.discovery_context = 0;
        DaxHandleMap taken;
        for (auto entry = registry.objects.begin(); entry != registry.objects.end();) {
            const auto next = std::next(entry);
            if (entry->second.process == process) taken.insert(registry.objects.extract(entry));
            entry = next;
        }
        return taken;
    });
    for (auto& [handle, entry] : own) entry.object.reset();
}

std::shared_ptr<IDaxBase> FindDaxObject(DaxHandle handle) {
    return Locked([&](Registry& registry) {
        const Entry* const entry = registry.Own(handle);
        return entry ? entry->object : nullptr;
    });
}

bool WasFreed(DaxHandle handle) {
    return Locked([&](Registry& registry) {
        return handle >= kFirstHandle && handle < registry.next_handle && !registry.Live(handle);
    });
}

bool SetDiscoveryContext(DaxHandle handle) {
    return Locked([&](Registry& registry) {
        if (handle != 0 && !registry.Own(handle)) return false;
        registry.discovery_context = handle;
        return true;
    });
}

bool HasDiscoveryContext() {
    return DiscoveryContext() != 0;
}

std::shared_ptr<IDaxBaseFactory> GetActiveFactory() {
    if (!IsDaxAPIInitialized()) return nullptr;

    const DaxHandle context = DiscoveryContext();
    if (context == 0) return {std::shared_ptr<void>(), &CTopLevelDaxBaseFactory::Instance()};

    const auto device = FindDaxObject(context);
    if (!device) return nullptr;
    return {device, device->GetFactory()};
}

}  // namespace vyrdax
