// The loader's two calls. Only the shared library links this file; a program that links the C interface
// statically starts and stops it itself.
#include "api/exports/call_path.h"
#include "api/library/startup.h"
#include "platform/os/system.h"

namespace vyrdax {
namespace {

uint32_t loading_process = 0;

[[gnu::constructor]] void OnLoad() {
    loading_process = os::CurrentProcessId();
    Guarded(false, StartLibrary);
}

[[gnu::destructor]] void OnUnload() {
    // A forked child has none of the threads, and the devices are still its parent's.
    if (os::CurrentProcessId() == loading_process) Guarded(StopLibrary);
}

}  // namespace
}  // namespace vyrdax
