#include "firmware/display/update_callbacks.h"

#include <atomic>
#include <cstdint>

namespace vyrdax {
namespace {

// A forked child keeps its forking thread's mark: that thread is still inside the callback, and the child
// must end there or run another program.
thread_local uint32_t t_depth = 0;

constinit std::atomic<bool (*)()> gate_enter = nullptr;
constinit std::atomic<void (*)()> gate_leave = nullptr;

}  // namespace

void SetUpdateCallbackGate(UpdateCallbackGate gate) {
    gate_leave = gate.leave;
    gate_enter = gate.enter;
}

UpdateCallbackScope::UpdateCallbackScope() {
    bool (*const enter)() = gate_enter;
    gated_ = enter != nullptr;
    let_through_ = !gated_ || enter();
    if (let_through_) ++t_depth;
}

UpdateCallbackScope::~UpdateCallbackScope() {
    if (!let_through_) return;
    --t_depth;
    if (gated_) gate_leave.load()();
}

bool InUpdateCallback() {
    return t_depth != 0;
}

}  // namespace vyrdax
