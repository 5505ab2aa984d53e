#include "platform/os/shared_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/os/files.h"

namespace vyrdax::os {
namespace {

constexpr size_t kMaxFileSize = size_t{64} << 20;
constexpr Milliseconds kLockTimeout = 30s;

// Writes `content` to a new file beside `path` and has `publish` give it its name.
bool WriteBeside(const std::string& path, std::string_view content, mode_t mode,
                 int (*publish)(const char* from, const char* to)) {
    std::string temporary = path + ".XXXXXX";
    const FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file) return false;
    const bool done = fchmod(file.Get(), mode) == 0 && file.WriteAll(AsBytes(content)) &&
                      publish(temporary.c_str(), path.c_str()) == 0;
    unlink(temporary.c_str());
    return done;
}

}  // namespace

std::optional<std::string> ReadSharedFile(const std::string& path) {
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;

    std::string content;
    std::array<char, 4096> chunk{};
    while (content.size() <= kMaxFileSize) {
        const ssize_t count = TEMP_FAILURE_RETRY(read(file.Get(), chunk.data(), chunk.size()));
        if (count < 0) break;
        if (count == 0) return content;
        content.append(chunk.data(), count);
    }
    return std::nullopt;
}

void EnsureSharedFile(const std::string& path, std::string_view content) {
    if (path.empty() || access(path.c_str(), F_OK) == 0) return;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Unlike rename, link leaves alone a file that another process has made meanwhile.
    WriteBeside(path, content, S_IRUSR | S_IWUSR, link);
}

bool UpdateSharedFile(const std::string& path, const std::function<bool(std::string& content)>& change) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error) return false;

    // The lock is on the folder, since every update puts another file in place.
    const FileDescriptor folder(open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder ||
        !PollUntil(kLockTimeout, 1ms, [&] { return flock(folder.Get(), LOCK_EX | LOCK_NB) == 0; })) {
        return false;
    }

    struct stat status {};
    auto content = ReadSharedFile(target);
    const bool done = content && access(target.c_str(), W_OK) == 0 && stat(target.c_str(), &status) == 0 &&
                      change(*content) && WriteBeside(target, *content, status.st_mode & 0777, rename);
    flock(folder.Get(), LOCK_UN);  // closing is not enough if the host has forked meanwhile
    return done;
}

FileDescriptor OpenLogFile(std::string_view path, LogFileMode mode) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    return FileDescriptor(
        open(NativePath(path).c_str(), flags | (mode == LogFileMode::Append ? O_APPEND : O_TRUNC), 0666));
}

std::optional<uint64_t> LogFileSize(const FileDescriptor& file) {
    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return status.st_size;
}

bool RenameLogFile(std::string_view from, std::string_view to) {
    return rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

}  // namespace vyrdax::os
