// Names that processes hold together, machine-wide. A hold is a name in the kernel's abstract namespace of
// local sockets, bound by a socket of its holder: nobody can remove it or put another in its place, and the
// kernel drops it with its holder's last descriptor, however that holder ends. Nothing that any process does
// in the named-object folder hides a hold. The names are scoped by the folder, by its canonical path, so
// that each folder is a machine of its own, and by the network namespace, which the kernel keeps them in.
//
// A forked child keeps none of the holds of its parent, even when it has no descriptor free: they stay the
// parent's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/os/file_descriptor.h"

namespace vyrdax::os {

enum class Presence {
    Absent,
    Held,
    Unknown,  // this process cannot look, as when it is out of descriptors
};

// A name that one holder has at a time. Any local process may take any name.
class NamedHold {
public:
    // The hold, or null with why not in `instead`: Held when another has it, Unknown when this process
    // cannot try.
    static std::unique_ptr<NamedHold> Take(std::string_view name, Presence* instead = nullptr);
    static Presence Look(std::string_view name);

    // Takes over a socket that holds a name.
    explicit NamedHold(FileDescriptor socket);
    ~NamedHold();
    NamedHold(const NamedHold&) = delete;
    NamedHold& operator=(const NamedHold&) = delete;

private:
    FileDescriptor socket_;
};

// A name with any number of holders, and bytes of its own. It exists while anyone holds it and vanishes
// with its last holder. Named mutexes, shared memory and named events are built on its lock and its bytes.
// The bytes are a file in the named-object folder, which every local user may change: they are for what
// holds nothing. Every local user may hold any name.
class NamedObject {
public:
    // The most holders of one name at a time.
    static constexpr size_t kMostHolders = 1024;

    // Adds a holder. When there was none, the object's bytes become `initial` before anyone else can
    // see them, and so they do when the file of an object that has holders is gone or empty. Null on
    // failure. An object without bytes keeps no file. `ended` is asked between tries of the gate, which a
    // process that does not run may keep, and true ends the wait. On failure `instead` is Held when every
    // holder's slot is taken, and Unknown otherwise.
    static std::unique_ptr<NamedObject> Create(std::string_view name, ByteView initial = {},
                                               const std::function<bool()>& ended = {},
                                               Presence* instead = nullptr);
    // Adds a holder only to an object that has one.
    static std::unique_ptr<NamedObject> Open(std::string_view name);

    // The NamedObjects of this name that live, in all processes; none when this process cannot look.
    static std::optional<size_t> HolderCount(std::string_view name);
    static Presence PresenceOf(std::string_view name);
    static bool Exists(std::string_view name) { return PresenceOf(name) == Presence::Held; }
    // The gate that a holder of an object with bytes takes for a moment to come or go, as a process stopped
    // there keeps it; null when another has it.
    static std::unique_ptr<NamedHold> HoldGate(std::string_view name);

    ~NamedObject();

    size_t Size() const;
    // Both work from the object's first byte and are false unless everything was copied.
    bool Read(MutableByteView buffer) const;
    bool Write(ByteView bytes);

    // A lock that one holder has at a time. When it is not taken, `instead` says whether another has it
    // or this process cannot try.
    bool TryLock(Presence* instead = nullptr);
    void Unlock();

private:
    NamedObject(std::string base, std::string path, FileDescriptor file, std::unique_ptr<NamedHold> slot);

    std::string base_;  // the abstract name from which its holds' names are made
    std::string path_;
    FileDescriptor file_;
    std::unique_ptr<NamedHold> slot_;
    std::unique_ptr<NamedHold> lock_;
    uint32_t process_id_;
};

}  // namespace vyrdax::os
