// The system's file and folder services. Paths are UTF-8 and may use either slash. Most callers want
// platform/files/ instead, which is built on these.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyrdax::os {

// The path as the system takes it: every backslash turned into a slash.
std::string NativePath(std::string_view path);

// Opening

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using BufferedFile = std::unique_ptr<std::FILE, FileCloser>;

enum class FileAccess {
    Read,
    Update,   // Read and write a file that exists.
    Replace,  // Read and write a new or emptied file.
};

// With DenyWrite a file has either one writer or any number of readers. The lock is advisory: it binds
// those, in any process, who also ask for it.
enum class FileSharing { Any, DenyWrite };

// Null on failure, and for a folder or a pipe. Never blocks.
BufferedFile OpenFile(std::string_view path, FileAccess access, FileSharing sharing);

struct LocalFileTime {
    int day = 0;    // From 1.
    int month = 0;  // From 1.
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
std::optional<LocalFileTime> ModificationTime(std::FILE& file);

// Asking

struct FileStatus {
    bool is_folder = false;
    int64_t size = 0;
    // Since 1970. Where the file system keeps no creation time, the time of the last write stands in.
    std::chrono::microseconds created{};
    std::chrono::microseconds accessed{};
};
std::optional<FileStatus> StatusOf(std::string_view path);

struct FolderEntry {
    std::string name;
    FileStatus status;
};
// In order of name, "." and ".." included. Nothing when the folder cannot be read to its end.
std::optional<std::vector<FolderEntry>> ListFolder(std::string_view folder);

struct DiskSpace {
    uint64_t available = 0;
    uint64_t total = 0;
};
// In bytes, for the volume that holds the path or would hold it.
std::optional<DiskSpace> DiskSpaceAt(std::string_view path);

std::optional<std::string> CurrentFolder();
// Empty when there is none.
std::string TempFolder();

// Changing

enum class FileResult {
    Ok,
    NotFound,
    Denied,  // In use or not permitted, which may pass.
    Failed,
};

bool MakeFolder(std::string_view path);
FileResult RemoveFile(std::string_view path);
// Removes symbolic links, never what they point to. False when `folder` is itself a link.
bool RemoveFolderTree(std::string_view folder);
bool CopyOver(std::string_view source, std::string_view target);

enum class IfTargetExists { Fail, Replace };
// Also between volumes. A replaced target is at all times either the old file or the whole new one, and
// keeps its permissions.
FileResult Move(std::string_view source, std::string_view target, IfTargetExists if_exists);

}  // namespace vyrdax::os
