// The loader's two calls. Only the shared library links this file; a program that links the C interface
// statically starts and stops it itself.
#include "api/exports/call_path.h"
#include "api/library/startup.h"

namespace vyrdax {
namespace {

[[gnu::constructor]] void OnLoad() {
    Guarded(false, StartLibrary);
}

// Also in a forked child, which closes the devices that it opened itself and leaves those that it inherited
// to its parent.
[[gnu::destructor]] void OnUnload() {
    Guarded(StopLibrary);
}

}  // namespace
}  // namespace vyrdax
