#include "platform/ipc/named_mutex.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/no_destructor.h"
#include "platform/os/named_object.h"
#include "platform/os/paths.h"
#include "platform/os/system.h"
#include "platform/threads/fork_hooks.h"

namespace vyrdax {

// What all objects of one name in this process share. The named object's lock keeps other processes
// out, and `owner` other threads.
struct NamedMutex::State {
    std::string key;
    std::unique_ptr<os::NamedObject> object;
    uint32_t process_id = os::CurrentProcessId();

    std::mutex mutex;
    uint32_t owner = 0;
    int depth = 0;

    void Release(int holds) {
        depth -= holds;
        if (holds != 0 && depth == 0 && process_id == os::CurrentProcessId()) object->Unlock();
    }
};

struct NamedMutex::Table {
    static NoDestructor<Table>& Storage() {
        static NoDestructor<Table> table;
        return table;
    }
    static Table& Instance() { return *Storage(); }

    std::mutex mutex;
    std::map<std::string, std::weak_ptr<State>> states;

    static const ForkRegistration kFork;
};

// The lock is held while a named object is made, which can wait for other processes, so a fork does not
// wait for it. A child starts with an empty table: the states in the old one are its parent's.
const ForkRegistration NamedMutex::Table::kFork(ForkStage::NamedMutexes, RenewAfterFork<Storage>());

NamedMutex::NamedMutex(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<NamedMutex> NamedMutex::Create(std::string_view name) {
    // A forked process must not take its parent's state for its own.
    const std::string key =
        std::to_string(os::CurrentProcessId()) + os::NamedObjectFolder() + '/' + std::string(name);
    Table& table = Table::Instance();
    const std::lock_guard lock(table.mutex);
    const auto known = table.states.find(key);
    std::shared_ptr<State> state = known == table.states.end() ? nullptr : known->second.lock();
    if (!state) {
        auto object = os::NamedObject::Create(name);
        if (!object) return nullptr;
        state = std::shared_ptr<State>(new State{.key = key, .object = std::move(object)});
        table.states[key] = state;
    }
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(state)));
}

bool NamedMutex::Exists(std::string_view name) {
    return os::NamedObject::Exists(name);
}

NamedMutex::~NamedMutex() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->Release(holds_);
    }
    Table& table = Table::Instance();
    const std::lock_guard lock(table.mutex);
    if (state_.use_count() == 1) table.states.erase(state_->key);
    state_.reset();
}

bool NamedMutex::Lock(Milliseconds timeout, const std::function<bool()>& ended) {
    bool blind = false;
    bool locked = false;
    PollUntil(timeout, 1ms, [&] { return (locked = TryLock(blind)) || blind || (ended && ended()); });
    return locked;
}

bool NamedMutex::TryLock(bool& blind) {
    const uint32_t thread = os::CurrentThreadId();
    const std::lock_guard lock(state_->mutex);
    os::Presence instead = os::Presence::Held;
    if (state_->depth > 0 ? state_->owner != thread : !state_->object->TryLock(&instead)) {
        blind = instead == os::Presence::Unknown;
        return false;
    }
    state_->owner = thread;
    ++state_->depth;
    ++holds_;
    return true;
}

void NamedMutex::Unlock() {
    const std::lock_guard lock(state_->mutex);
    if (holds_ == 0) return;
    --holds_;
    state_->Release(1);
}

}  // namespace vyrdax
