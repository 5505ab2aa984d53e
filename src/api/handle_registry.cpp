#include "api/handle_registry.h"

#include <map>
#include <mutex>
#include <utility>

#include "api/library/startup.h"
#include "platform/no_destructor.h"

namespace vyrdax {
namespace {

using DaxHandleMap = std::map<DaxHandle, std::shared_ptr<IDaxBase>>;

// Far from any number that a host might pass by mistake, such as an index or a serial number.
constexpr DaxHandle kFirstHandle = 0x0000'DA00'0000'0001;

struct Registry {
    std::mutex mutex;
    DaxHandleMap objects;
    DaxHandle next_handle = kFirstHandle;
    DaxHandle discovery_context = 0;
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

}  // namespace

DaxHandle RegisterDaxObject(std::unique_ptr<IDaxBase> object) {
    const std::shared_ptr<IDaxBase> shared = std::move(object);
    return Locked([&](Registry& registry) {
        registry.objects.emplace(registry.next_handle, shared);
        return registry.next_handle++;
    });
}

void FreeDaxObject(DaxHandle handle) {
    const auto entry = Locked([&](Registry& registry) { return registry.objects.extract(handle); });
    if (!entry) return;
    int32_t unwanted = 0;
    entry.mapped()->ClosePort(unwanted);
}

void UnregisterAllDaxObjects() {
    DaxHandleMap objects = Locked([](Registry& registry) {
        registry.discovery_context = 0;
        return std::exchange(registry.objects, {});
    });
    for (auto& [handle, object] : objects) object.reset();
}

std::shared_ptr<IDaxBase> FindDaxObject(DaxHandle handle) {
    return Locked([&](Registry& registry) {
        const auto found = registry.objects.find(handle);
        return found == registry.objects.end() ? nullptr : found->second;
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
