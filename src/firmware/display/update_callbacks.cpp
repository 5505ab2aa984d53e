#include "firmware/display/update_callbacks.h"

#include <cstdint>

namespace vyrdax {
namespace {

// A forked child keeps its forking thread's mark: that thread is still inside the callback, and the child
// must end there or run another program.
thread_local uint32_t t_depth = 0;

}  // namespace

UpdateCallbackScope::UpdateCallbackScope() {
    ++t_depth;
}

UpdateCallbackScope::~UpdateCallbackScope() {
    --t_depth;
}

bool InUpdateCallback() {
    return t_depth != 0;
}

}  // namespace vyrdax
