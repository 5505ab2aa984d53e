#include "api/handle_registry.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "api/library/startup.h"
#include "platform/no_destructor.h"
#include "platform/os/system.h"

namespace vyrdax {
namespace {

struct Entry {
    std::shared_ptr<IDaxBase> object;
    // The process that opened it. A forked child has a copy of the entry, but not of the threads behind it.
    uint32_t process = 0;
};

using DaxHandleMap = std::map<DaxHandle, Entry>;

// Far from any number that a host might pass by mistake, such as an index or a serial number.
constexpr DaxHandle kFirstHandle = 0x0000'DA00'0000'0001;

struct Registry {
    std::mutex mutex;
    DaxHandleMap objects;
    DaxHandle next_handle = kFirstHandle;
    DaxHandle discovery_context = 0;
    // The objects that a forked child inherited and let go of. Their destructors would join threads that the
    // child does not have and say goodbye to a device that is still its parent's, so they are kept for good;
    // each is moved here once, so there are never more than the child inherited.
    std::vector<std::shared_ptr<IDaxBase>> let_go;
};

Registry& TheRegistry() {
    static NoDestructor<Registry> registry;
    return *registry;
}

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

// The object of an entry that has left the map, unless this process did not open it: that one goes to the
// objects let go of, and the result is null.
std::shared_ptr<IDaxBase> OwnObject(Entry entry) {
    if (entry.process == os::CurrentProcessId()) return std::move(entry.object);
    Locked([&](Registry& registry) { registry.let_go.push_back(std::move(entry.object)); });
    return nullptr;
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
    auto entry = Locked([&](Registry& registry) { return registry.objects.extract(handle); });
    if (!entry) return;
    const auto object = OwnObject(std::move(entry.mapped()));
    if (!object) return;
    int32_t unwanted = 0;
    object->ClosePort(unwanted);
}

bool LetGoIfInherited(DaxHandle handle) {
    const uint32_t process = os::CurrentProcessId();
    return Locked([&](Registry& registry) {
        const auto found = registry.objects.find(handle);
        if (found == registry.objects.end() || found->second.process == process) return false;
        registry.let_go.push_back(std::move(found->second.object));
        registry.objects.erase(found);
        return true;
    });
}

void UnregisterAllDaxObjects() {
    DaxHandleMap objects = Locked([](Registry& registry) {
        registry.discovery_context = 0;
        return std::exchange(registry.objects, {});
    });
    for (auto& [handle, entry] : objects) OwnObject(std::move(entry)).reset();
}

std::shared_ptr<IDaxBase> FindDaxObject(DaxHandle handle) {
    return Locked([&](Registry& registry) {
        const auto found = registry.objects.find(handle);
        return found == registry.objects.end() ? nullptr : found->second.object;
    });
}

bool WasFreed(DaxHandle handle) {
    return Locked([&](Registry& registry) {
        return handle >= kFirstHandle && handle < registry.next_handle && !registry.objects.contains(handle);
    });
}

bool SetDiscoveryContext(DaxHandle handle) {
    return Locked([&](Registry& registry) {
        if (handle != 0 && !registry.objects.contains(handle)) return false;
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
