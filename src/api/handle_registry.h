// The handle registry, which owns every device object, and the discovery context. Any thread may use them.
//
// A lookup shares in the ownership, so an object that is freed while in use lives until that use ends.
// No lock is held while an object is called or deleted.
#pragma once

#include <memory>

#include "api/objects/dax_base.h"
#include "api/objects/factory.h"

namespace vyrdax {

// Handles ascend and are never used again, so a stale one cannot come to name another device.
DaxHandle RegisterDaxObject(std::unique_ptr<IDaxBase> object);
// Ends the handle and closes its object as the host's close does, so that calls that wait on the device
// return at once; the last call under way deletes the object.
void FreeDaxObject(DaxHandle handle);
// Oldest first. Also clears the context.
void UnregisterAllDaxObjects();
// Null for a handle that names nothing.
std::shared_ptr<IDaxBase> FindDaxObject(DaxHandle handle);

// 0 clears the context. False, and no change, for a handle that names nothing.
bool SetDiscoveryContext(DaxHandle handle);
bool HasDiscoveryContext();

// The top-level factory, or that of the context device, which it keeps alive. Null when the library has not
// started, or when the context device was freed or has no factory.
std::shared_ptr<IDaxBaseFactory> GetActiveFactory();

}  // namespace vyrdax
