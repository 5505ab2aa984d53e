#include "platform/threads/fork_hooks.h"

#include <array>
#include <mutex>
#include <ranges>

#include "platform/os/system.h"

namespace vyrdax {
namespace {

struct Table {
    // Also held from the start of a fork to its end, so that no stage changes while the hooks run.
    std::mutex mutex;
    std::array<ForkHooks, static_cast<size_t>(ForkStage::Count)> stages{};
    bool installed = false;
};

// Ready before any object of the library is made, whatever their order.
constinit Table table;

void Prepare() {
    table.mutex.lock();
    for (const ForkHooks& stage : table.stages) {
        if (stage.prepare) stage.prepare();
    }
}

void AfterInParent() {
    for (const ForkHooks& stage : std::views::reverse(table.stages)) {
        if (stage.parent) stage.parent();
    }
    table.mutex.unlock();
}

void AfterInChild() {
    for (const ForkHooks& stage : std::views::reverse(table.stages)) {
        if (stage.child) stage.child();
    }
    table.mutex.unlock();
}

}  // namespace

ForkRegistration::ForkRegistration(ForkStage stage, ForkHooks hooks) {
    const std::lock_guard lock(table.mutex);
    if (!table.installed) table.installed = os::RunAroundFork(Prepare, AfterInParent, AfterInChild);
    table.stages[static_cast<size_t>(stage)] = hooks;
}

}  // namespace vyrdax
