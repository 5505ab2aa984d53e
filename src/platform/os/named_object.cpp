// A named object is a file whose content is the object's bytes. Who holds it is kept in byte-range
// locks, which belong to an open file and are independent of the content:
//
//   byte 0      the gate, taken to join or leave, so that the first and the last holder can tell
//   byte 1      the object's lock
//   bytes 2...  one for each holder
//
// A file without holders, left by a killed process, counts as no object. The content is copied, not
// mapped: another process could shorten the file, and a mapping would then crash the host.
#include "platform/os/named_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/os/paths.h"
#include "platform/os/system.h"

namespace vyrdax::os {
namespace {

constexpr off_t kGate = 0;
constexpr off_t kLock = 1;
constexpr off_t kFirstHolder = 2;
constexpr off_t kEndOfHolders = kFirstHolder + 4096;

// The gate is held for a few system calls. This only outlasts a process that was stopped in them.
constexpr Milliseconds kGateTimeout = 10s;
constexpr mode_t kAllUsers = 0666;

std::string PathOf(std::string_view name) {
    constexpr size_t kLongestFileName = 200;
    std::string file_name;
    uint64_t hash = 0xCBF29CE484222325;  // FNV-1a
    for (const char c : name) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3;
        file_name += c == '/' || c == '\0' ? '_' : c;
    }
    if (file_name != name || file_name.size() > kLongestFileName) {
        file_name = file_name.substr(0, kLongestFileName) + '#' + std::to_string(hash);
    }
    return NamedObjectFolder() + "/vyrdax." + file_name;
}

bool SetLock(const FileDescriptor& file, short type, off_t start, off_t length = 1) {
    struct flock range = {.l_type = type, .l_whence = SEEK_SET, .l_start = start, .l_len = length};
    return fcntl(file.Get(), F_OFD_SETLK, &range) == 0;
}

// The holders in [first, end) other than `file`. The kernel names any one lock in the range.
size_t CountHolders(const FileDescriptor& file, off_t first = kFirstHolder, off_t end = kEndOfHolders) {
    if (first >= end) return 0;
    struct flock range = {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = first, .l_len = end - first};
    if (fcntl(file.Get(), F_OFD_GETLK, &range) != 0 || range.l_type == F_UNLCK) return 0;
    const off_t after = range.l_len == 0 ? end : range.l_start + range.l_len;
    return CountHolders(file, first, range.l_start) + 1 + CountHolders(file, after, end);
}

bool TakeGate(const FileDescriptor& file) {
    const TimePoint end = std::chrono::steady_clock::now() + kGateTimeout;
    while (!SetLock(file, F_WRLCK, kGate)) {
        if (errno != EAGAIN || std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

// A FIFO or a device node at the name is nobody's object, and never will be.
bool IsPlainFile(const FileDescriptor& file) {
    struct stat status {};
    return fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode);
}

// Anyone can plant a link in the shared folder, so only a plain file with this one name will do. It
// has no name when its last holder has just removed it.
bool IsSoleName(const FileDescriptor& file) {
    struct stat status {};
    return fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
}

FileDescriptor OpenFile(const std::string& path, int flags = 0) {
    return FileDescriptor(
        open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | flags, kAllUsers));
}

FileDescriptor OpenOrCreateFile(const std::string& path) {
    // In a shared folder the kernel may refuse O_CREAT on another user's file. A name that something else
    // has taken, a link or a folder, is not tried again.
    if (FileDescriptor existing = OpenFile(path)) return existing;
    if (errno != ENOENT) return FileDescriptor();
    FileDescriptor created = OpenFile(path, O_CREAT | O_EXCL);
    if (created) fchmod(created.Get(), kAllUsers);  // whatever the umask
    return created;
}

bool WriteFromStart(const FileDescriptor& file, ByteView bytes) {
    return bytes.empty() || pwrite(file.Get(), bytes.data(), bytes.size(), 0) == std::ssize(bytes);
}

// With the gate held: becomes a holder and opens the gate again.
bool Join(const FileDescriptor& file) {
    off_t slot = kFirstHolder;
    while (slot < kEndOfHolders && !SetLock(file, F_WRLCK, slot)) ++slot;
    SetLock(file, F_UNLCK, kGate);
    return slot < kEndOfHolders;
}

}  // namespace

NamedObject::NamedObject(std::string path, FileDescriptor file)
    : path_(std::move(path)), file_(std::move(file)), process_id_(CurrentProcessId()) {}

std::unique_ptr<NamedObject> NamedObject::Create(std::string_view name, ByteView initial) {
    constexpr int kAttempts = 200;
    const std::string path = PathOf(name);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        FileDescriptor file = OpenOrCreateFile(path);
        if (file ? !IsPlainFile(file) || !TakeGate(file) : errno != EEXIST) return nullptr;
        if (IsSoleName(file)) {
            const bool first = CountHolders(file) == 0;
            if (first && (ftruncate(file.Get(), 0) != 0 || !WriteFromStart(file, initial))) return nullptr;
            if (!Join(file)) return nullptr;
            return std::unique_ptr<NamedObject>(new NamedObject(path, std::move(file)));
        }
        // Another process is creating the file, or has just removed it.
        file.Reset();
        std::this_thread::sleep_for(1ms);
    }
    return nullptr;
}

std::unique_ptr<NamedObject> NamedObject::Open(std::string_view name) {
    const std::string path = PathOf(name);
    FileDescriptor file = OpenFile(path);
    if (!TakeGate(file) || !IsSoleName(file) || CountHolders(file) == 0 || !Join(file)) return nullptr;
    return std::unique_ptr<NamedObject>(new NamedObject(path, std::move(file)));
}

size_t NamedObject::HolderCount(std::string_view name) {
    return CountHolders(OpenFile(PathOf(name)));
}

bool NamedObject::MayBeHeld(std::string_view name) {
    const FileDescriptor file = OpenFile(PathOf(name));
    if (!file) return errno != ENOENT && errno != ELOOP && errno != EISDIR && errno != ENXIO;
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) return true;
    if (!S_ISREG(status.st_mode)) return false;
    struct flock range = {.l_type = F_WRLCK,
                          .l_whence = SEEK_SET,
                          .l_start = kFirstHolder,
                          .l_len = kEndOfHolders - kFirstHolder};
    return fcntl(file.Get(), F_OFD_GETLK, &range) != 0 || range.l_type != F_UNLCK;
}

NamedObject::~NamedObject() {
    // A forked copy of the host shares the locks with its parent, and must leave them to it.
    if (process_id_ != CurrentProcessId()) return;
    if (TakeGate(file_) && CountHolders(file_) == 0 && IsSoleName(file_)) unlink(path_.c_str());
    SetLock(file_, F_UNLCK, 0, kEndOfHolders);
}

size_t NamedObject::Size() const {
    struct stat status {};
    return fstat(file_.Get(), &status) == 0 ? status.st_size : 0;
}

bool NamedObject::Read(MutableByteView buffer) const {
    return buffer.empty() || pread(file_.Get(), buffer.data(), buffer.size(), 0) == std::ssize(buffer);
}

bool NamedObject::Write(ByteView bytes) {
    return WriteFromStart(file_, bytes);
}

bool NamedObject::TryLock() {
    return SetLock(file_, F_WRLCK, kLock);
}

void NamedObject::Unlock() {
    SetLock(file_, F_UNLCK, kLock);
}

}  // namespace vyrdax::os
