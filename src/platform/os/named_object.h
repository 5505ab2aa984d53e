// A name that processes hold together. It exists while anyone holds it and vanishes with its last
// holder, however that holder ends: every hold is a lock that the kernel releases.
//
// On its own it is a marker or a count of holders. Named mutexes, shared memory and named events are
// built on its lock and its bytes. Every local user may hold any name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/os/file_descriptor.h"

namespace vyrdax::os {

class NamedObject {
public:
    // Adds a holder. When there was none, the object's bytes become `initial` before anyone else can
    // see them. Null on failure.
    static std::unique_ptr<NamedObject> Create(std::string_view name, ByteView initial = {});
    // Adds a holder only to an object that has one.
    static std::unique_ptr<NamedObject> Open(std::string_view name);

    // The NamedObjects of this name that live, in all processes.
    static size_t HolderCount(std::string_view name);
    static bool Exists(std::string_view name) { return HolderCount(name) != 0; }
    // Whether the name may have a holder: false only when it is absent, names no plain file (a link, a
    // FIFO, a folder) or names one that nobody holds. A file that cannot be looked at for any other reason,
    // as in a process out of descriptors, counts as held.
    static bool MayBeHeld(std::string_view name);

    ~NamedObject();

    size_t Size() const;
    // Both work from the object's first byte and are false unless everything was copied.
    bool Read(MutableByteView buffer) const;
    bool Write(ByteView bytes);

    // A lock that one holder has at a time.
    bool TryLock();
    void Unlock();

private:
    NamedObject(std::string path, FileDescriptor file);

    std::string path_;
    FileDescriptor file_;
    uint32_t process_id_;
};

}  // namespace vyrdax::os
