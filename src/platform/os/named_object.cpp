// Every hold is a name in the abstract namespace of local sockets, bound by a datagram socket that nothing
// reads from: a name of its own for a NamedHold, and for a NamedObject one name for each holder (its slot),
// one for its lock and one for its gate. The gate is taken to join or leave an object with bytes, so that
// the first and the last holder can tell. Who holds a name is seen by connecting to it, which touches
// neither the holder nor the name.
//
// An object's bytes are a file whose content they are. The content is copied, not mapped: another process
// could shorten the file, and a mapping would then crash the host.
#include "platform/os/named_object.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ranges>
#include <thread>
#include <vector>

#include "platform/no_destructor.h"
#include "platform/os/paths.h"
#include "platform/os/system.h"
#include "platform/threads/fork_hooks.h"

namespace vyrdax::os {
namespace {

// The gate is held for a few system calls. This only outlasts a process that was stopped in them.
constexpr Milliseconds kGateTimeout = 10s;
constexpr mode_t kAllUsers = 0666;

uint64_t HashOf(std::string_view text) {
    uint64_t hash = 0xCBF29CE484222325;  // FNV-1a
    for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3;
    return hash;
}

std::string Hex(uint64_t value) {
    std::string text(16, '0');
    for (char& digit : text | std::views::reverse) {
        digit = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    }
    return text;
}

// The folder that makes the machine, by its canonical path: every spelling of one root (a final "/." or
// "//", a "x/..", a link, a path relative to the working folder) names the same holds. The default folder
// is taken as it is spelt, the same in every process.
std::string MachineFolder() {
    const auto root = RootFolder();
    if (!root) return NamedObjectFolder();
    std::error_code failed;
    std::string folder = std::filesystem::weakly_canonical(*root, failed).string();
    if (failed || folder.empty()) return *root;
    // What does not exist yet is only made plain, and may keep a final slash.
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    return folder;
}

// The abstract name from which all names of an object are made: the folder's hash keeps each folder a
// machine of its own, a readable start of the name shows whose it is, and the name's hash tells it apart.
std::string AddressOf(std::string_view name) {
    constexpr size_t kReadable = 40;
    std::string readable;
    for (const char c : name.substr(0, kReadable)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        readable += plain ? c : '_';
    }
    return "vyrdax." + Hex(HashOf(MachineFolder())) + "." + readable + "#" + Hex(HashOf(name));
}

socklen_t SocketAddress(std::string_view address, sockaddr_un& out) {
    out = {};
    out.sun_family = AF_UNIX;
    // The first byte stays 0, which puts the name in the abstract namespace.
    const size_t length = std::min(address.size(), sizeof out.sun_path - 1);
    std::memcpy(out.sun_path + 1, address.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

FileDescriptor NewSocket() {
    return FileDescriptor(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// The sockets that hold names for this process. A forked child gets in each one's descriptor a socket that
// holds nothing, so that the names stay its parent's and its copies of the objects still close what they
// own. That socket is a spare made before the first hold, since a child short of descriptors could make
// none of its own; it is never bound, so the parent and its children may share it. A socket is bound and
// closed under the lock, so that no fork comes between.
struct HeldSockets {
    static NoDestructor<HeldSockets>& Storage() {
        static NoDestructor<HeldSockets> sockets;
        return sockets;
    }
    static HeldSockets& Instance() { return *Storage(); }

    std::mutex mutex;
    std::vector<int> sockets;
    FileDescriptor spare;

    static void ReplaceInChild() {
        HeldSockets& held = Instance();
        for (const int socket : held.sockets) dup3(held.spare.Get(), socket, O_CLOEXEC);
        held.mutex.unlock();
    }
    static const ForkRegistration kFork;
};

const ForkRegistration HeldSockets::kFork(ForkStage::NamedHolds, {.prepare = [] { Instance().mutex.lock(); },
                                                                  .parent = [] { Instance().mutex.unlock(); },
                                                                  .child = ReplaceInChild});

// Makes `socket` and binds it to `address`: Absent on success, else why not. Both under the lock, so that no
// fork comes between: a child that copied a socket not yet bound would share it with its parent, which binds
// it after the fork, and would keep that name for as long as it lives, since nothing in the child closes that
// copy. Without a spare no hold is taken, since a child could not let go of it.
Presence Bind(FileDescriptor& socket, std::string_view address) {
    sockaddr_un name;
    const socklen_t length = SocketAddress(address, name);
    HeldSockets& held = HeldSockets::Instance();
    const std::lock_guard lock(held.mutex);
    if (!held.spare) held.spare = NewSocket();
    if (!held.spare) return Presence::Unknown;
    socket = NewSocket();
    if (socket && bind(socket.Get(), reinterpret_cast<const sockaddr*>(&name), length) == 0) {
        held.sockets.push_back(socket.Get());
        return Presence::Absent;
    }
    const Presence found = socket && errno == EADDRINUSE ? Presence::Held : Presence::Unknown;
    socket.Reset();
    if (held.sockets.empty()) held.spare.Reset();
    return found;
}

void CloseHeld(FileDescriptor& socket) {
    if (!socket) return;
    HeldSockets& held = HeldSockets::Instance();
    const std::lock_guard lock(held.mutex);
    std::erase(held.sockets, socket.Get());
    socket.Reset();
    // A library that is unloaded leaves no list and no spare behind.
    if (held.sockets.empty()) {
        std::vector<int>().swap(held.sockets);
        held.spare.Reset();
    }
}

// A socket of another kind at the name holds it as well; a refusal of rights leaves it unknown.
Presence Probe(const FileDescriptor& probe, std::string_view address) {
    sockaddr_un name;
    const socklen_t length = SocketAddress(address, name);
    if (connect(probe.Get(), reinterpret_cast<const sockaddr*>(&name), length) == 0) return Presence::Held;
    switch (errno) {
        case ECONNREFUSED:
            return Presence::Absent;
        case EPROTOTYPE:
        case EPERM:
            return Presence::Held;
        default:
            return Presence::Unknown;
    }
}

std::string SlotAddress(const std::string& base, size_t slot) {
    return base + ".h" + std::to_string(slot);
}

// The holders' slots that are held: all of them, or whether there is any when `any`.
std::optional<size_t> CountSlots(const std::string& base, bool any) {
    const FileDescriptor probe = NewSocket();
    if (!probe) return std::nullopt;
    size_t count = 0;
    for (size_t slot = 0; slot < NamedObject::kMostHolders; ++slot) {
        switch (Probe(probe, SlotAddress(base, slot))) {
            case Presence::Held:
                if (any) return 1;
                ++count;
                break;
            case Presence::Unknown:
                return std::nullopt;
            case Presence::Absent:
                break;
        }
    }
    return count;
}

Presence PresenceAt(const std::string& base) {
    const auto count = CountSlots(base, /*any=*/true);
    return !count ? Presence::Unknown : *count != 0 ? Presence::Held : Presence::Absent;
}

}  // namespace

NamedHold::NamedHold(FileDescriptor socket) : socket_(std::move(socket)) {}

NamedHold::~NamedHold() {
    CloseHeld(socket_);
}

namespace {

std::unique_ptr<NamedHold> TakeAddress(std::string_view address, Presence* instead) {
    FileDescriptor socket;
    const Presence found = Bind(socket, address);
    if (found == Presence::Absent) return std::unique_ptr<NamedHold>(new NamedHold(std::move(socket)));
    if (instead) *instead = found;
    return nullptr;
}

Presence LookAt(std::string_view address) {
    const FileDescriptor probe = NewSocket();
    return probe ? Probe(probe, address) : Presence::Unknown;
}

// The lowest free slot, so that the holders of a name stay at its first slots and a look for any of them
// ends at the first. `instead` stays Held when every slot is taken.
std::unique_ptr<NamedHold> TakeSlot(const std::string& base, Presence& instead) {
    for (size_t slot = 0; slot < NamedObject::kMostHolders; ++slot) {
        auto hold = TakeAddress(SlotAddress(base, slot), &instead);
        if (hold || instead == Presence::Unknown) return hold;
    }
    return nullptr;
}

std::unique_ptr<NamedHold> TakeGate(const std::string& base, Milliseconds timeout,
                                    const std::function<bool()>& ended = {}) {
    const TimePoint end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Presence instead = Presence::Held;
        auto gate = TakeAddress(base + ".gate", &instead);
        if (gate || instead == Presence::Unknown || std::chrono::steady_clock::now() >= end) return gate;
        if (ended && ended()) return nullptr;
        std::this_thread::sleep_for(200us);
    }
}

std::string PathOf(std::string_view name) {
    constexpr size_t kLongestFileName = 200;
    std::string file_name;
    for (const char c : name) file_name += c == '/' || c == '\0' ? '_' : c;
    if (file_name != name || file_name.size() > kLongestFileName) {
        file_name = file_name.substr(0, kLongestFileName) + '#' + std::to_string(HashOf(name));
    }
    return NamedObjectFolder() + "/vyrdax." + file_name;
}

FileDescriptor OpenFile(const std::string& path, int flags = 0) {
    return FileDescriptor(
        open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | flags, kAllUsers));
}

enum class FileKind { Sole, Unnamed, Other };

// Anyone can plant a link, a FIFO or a device node in the shared folder, so only a plain file with this one
// name will do. It has no name when another process has just removed it.
FileKind KindOf(const FileDescriptor& file) {
    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink > 1)
        return FileKind::Other;
    return status.st_nlink == 0 ? FileKind::Unnamed : FileKind::Sole;
}

// With the gate held. In a shared folder the kernel may refuse O_CREAT on another user's file, so an
// existing file is opened without it. A name that something else has taken, a link or a folder, fails.
FileDescriptor OpenOrCreateFile(const std::string& path) {
    constexpr int kAttempts = 20;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        FileDescriptor file = OpenFile(path);
        if (!file && errno == ENOENT) {
            file = OpenFile(path, O_CREAT | O_EXCL);
            if (file) fchmod(file.Get(), kAllUsers);  // whatever the umask
        }
        if (!file) {
            if (errno != EEXIST) return file;
            continue;
        }
        switch (KindOf(file)) {
            case FileKind::Sole:
                return file;
            case FileKind::Other:
                return FileDescriptor();
            case FileKind::Unnamed:
                break;
        }
    }
    return FileDescriptor();
}

bool WriteAt(const FileDescriptor& file, ByteView bytes, off_t offset) {
    return bytes.empty() || pwrite(file.Get(), bytes.data(), bytes.size(), offset) == std::ssize(bytes);
}

off_t SizeOf(const FileDescriptor& file) {
    struct stat status {};
    return file && fstat(file.Get(), &status) == 0 ? status.st_size : 0;
}

}  // namespace

std::unique_ptr<NamedHold> NamedHold::Take(std::string_view name, Presence* instead) {
    return TakeAddress(AddressOf(name), instead);
}

Presence NamedHold::Look(std::string_view name) {
    return LookAt(AddressOf(name));
}

NamedObject::NamedObject(std::string base, std::string path, FileDescriptor file,
                         std::unique_ptr<NamedHold> slot)
    : base_(std::move(base)),
      path_(std::move(path)),
      file_(std::move(file)),
      slot_(std::move(slot)),
      process_id_(CurrentProcessId()) {}

std::unique_ptr<NamedObject> NamedObject::Create(std::string_view name, ByteView initial,
                                                 const std::function<bool()>& ended, Presence* instead) {
    Presence why_not = Presence::Unknown;
    const auto fail = [&] {
        if (instead) *instead = why_not;
        return nullptr;
    };
    const std::string base = AddressOf(name);
    if (initial.empty()) {
        auto slot = TakeSlot(base, why_not);
        if (!slot) return fail();
        return std::unique_ptr<NamedObject>(new NamedObject(base, PathOf(name), {}, std::move(slot)));
    }
    const auto gate = TakeGate(base, kGateTimeout, ended);
    if (!gate) return fail();
    std::string path = PathOf(name);
    FileDescriptor file = OpenOrCreateFile(path);
    if (!file) return fail();
    // An empty file, new or made anew after another process removed it while it had holders, gets the
    // bytes in any case; one with bytes only when nobody holds it.
    const Presence others = SizeOf(file) == 0 ? Presence::Absent : PresenceAt(base);
    if (others == Presence::Unknown) return fail();
    if (others == Presence::Absent && (ftruncate(file.Get(), 0) != 0 || !WriteAt(file, initial, 0)))
        return fail();
    auto slot = TakeSlot(base, why_not);
    if (!slot) return fail();
    return std::unique_ptr<NamedObject>(
        new NamedObject(base, std::move(path), std::move(file), std::move(slot)));
}

std::unique_ptr<NamedObject> NamedObject::Open(std::string_view name) {
    const std::string base = AddressOf(name);
    const auto gate = TakeGate(base, kGateTimeout);
    if (!gate || PresenceAt(base) != Presence::Held) return nullptr;
    std::string path = PathOf(name);
    FileDescriptor file = OpenFile(path);
    if (file && KindOf(file) != FileKind::Sole) file.Reset();
    Presence why_not = Presence::Unknown;
    auto slot = TakeSlot(base, why_not);
    if (!slot) return nullptr;
    return std::unique_ptr<NamedObject>(
        new NamedObject(base, std::move(path), std::move(file), std::move(slot)));
}

std::optional<size_t> NamedObject::HolderCount(std::string_view name) {
    return CountSlots(AddressOf(name), /*any=*/false);
}

std::unique_ptr<NamedHold> NamedObject::HoldGate(std::string_view name) {
    return TakeGate(AddressOf(name), 0ms);
}

Presence NamedObject::PresenceOf(std::string_view name) {
    return PresenceAt(AddressOf(name));
}

NamedObject::~NamedObject() {
    lock_.reset();
    slot_.reset();
    // A forked copy of the host leaves the file to its parent. The last holder takes the file along, unless
    // the gate is busy: a leave never waits, and the next first holder writes the bytes anew.
    if (!file_ || process_id_ != CurrentProcessId()) return;
    const auto gate = TakeGate(base_, 0ms);
    if (!gate || PresenceAt(base_) != Presence::Absent || KindOf(file_) != FileKind::Sole) return;
    // Only the file that this object has: another may have been put at the name since.
    struct stat ours {};
    struct stat named {};
    if (fstat(file_.Get(), &ours) == 0 && lstat(path_.c_str(), &named) == 0 && ours.st_dev == named.st_dev &&
        ours.st_ino == named.st_ino)
        unlink(path_.c_str());
}

size_t NamedObject::Size() const {
    return static_cast<size_t>(SizeOf(file_));
}

bool NamedObject::Read(MutableByteView buffer) const {
    return buffer.empty() ||
           (file_ && pread(file_.Get(), buffer.data(), buffer.size(), 0) == std::ssize(buffer));
}

bool NamedObject::Write(ByteView bytes) {
    return bytes.empty() || (file_ && WriteAt(file_, bytes, 0));
}

bool NamedObject::TryLock(Presence* instead) {
    if (!lock_) lock_ = TakeAddress(base_ + ".lock", instead);
    return lock_ != nullptr;
}

void NamedObject::Unlock() {
    lock_.reset();
}

}  // namespace vyrdax::os
