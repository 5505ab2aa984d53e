// The handle registry, which owns every device object, and the discovery context. Any thread may use them.
//
// A lookup shares in the ownership, so an object that is freed while in use lives until that use ends.
// No lock is held while an object is called or deleted.
#pragma once

#include <memory>

#include "api/objects/dax_base.h"
#include "api/objects/factory.h"

namespace vyrdax {

// Handles ascend and are never used again, so a stale one cannot come to name another device. Each entry
// remembers the process that made it.
DaxHandle RegisterDaxObject(std::unique_ptr<IDaxBase> object);
// Ends the handle and closes its object as the host's close does, so that calls that wait on the device
// return at once; the last call under way deletes the object. In a process that did not make the entry (a
// forked child) the object is let go of instead, as by LetGoIfInherited.
void FreeDaxObject(DaxHandle handle);
// In a process other than the one that made the entry, ends the handle there and keeps its object for good,
// unclosed and undeleted: the device and the threads are the parent's. Needs no memory. False, and no
// change, for a handle that names nothing or that this process made.
bool LetGoIfInherited(DaxHandle handle);
// Oldest first, and only those that this process made: the others are kept, as by LetGoIfInherited. Also
// clears the context.
void UnregisterAllDaxObjects();
// Null for a handle that names nothing, and in a forked child for one that it inherited.
std::shared_ptr<IDaxBase> FindDaxObject(DaxHandle handle);
// Whether the handle named an object that has been freed since, by a free, an open over it or the stop.
// Handles ascend and every one that was made was handed out, so that is each below the next one that names
// nothing now: no list of the freed is kept. False for 0 and for values that were never handles.
bool WasFreed(DaxHandle handle);

// 0 clears the context. False, and no change, for a handle that names nothing or was inherited.
bool SetDiscoveryContext(DaxHandle handle);
bool HasDiscoveryContext();

// The top-level factory, or that of the context device, which it keeps alive. Null when the library has not
// started, or when the context device was freed or has no factory.
std::shared_ptr<IDaxBaseFactory> GetActiveFactory();

}  // namespace vyrdax
