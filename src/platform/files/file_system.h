// Files and folders by path: reading and writing them whole, testing, moving, deleting and listing.
// Paths are UTF-8 and may use either slash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/files/paths.h"

namespace vyrdax {

// Whole files

// The most that is ever read into memory in one piece.
inline constexpr size_t kMaxWholeFileSize = INT32_MAX;

// Nothing when the file does not open, cannot be read to its end or is larger than `max_size`.
std::optional<Bytes> ReadWholeFile(std::string_view path, size_t max_size = kMaxWholeFileSize);
std::optional<std::string> ReadWholeTextFile(std::string_view path, size_t max_size = kMaxWholeFileSize);
// Creates or empties the file. True only when the system has taken every byte.
bool WriteWholeFile(std::string_view path, ByteView content);

// Tests

// False for a folder.
bool FileExists(std::string_view path);
bool IsFolder(std::string_view path);
// 0 for a file that is not there.
int64_t GetFileSizeAt(std::string_view path);

// A figure that needs more than 32 bits is the largest that fits.
struct DiskSpaceKb {
    uint32_t free = 0;
    uint32_t total = 0;
};
std::optional<DiskSpaceKb> GetDiskSpaceKb(std::string_view path);

// Changes

// False when it exists already; for the tree that is a success.
bool CreateFolder(std::string_view path);
bool CreateFolderTree(std::string_view path);
// Does not follow symbolic links.
bool DeleteFolderTree(std::string_view folder);

bool CopyFileReplacing(std::string_view source, std::string_view target);
// False when the target exists.
bool MoveFileTo(std::string_view source, std::string_view target);
bool DeleteFileAt(std::string_view path);

// These try again while the file is in use or access is denied, each pause `step` longer than the last.
// A file that is not there counts as deleted.
bool DeleteFileWithRetry(std::string_view path, int32_t attempts, Milliseconds step);
bool ReplaceFileWithRetry(std::string_view source, std::string_view target, int32_t attempts,
                          Milliseconds step);

// Listings. The last component of a pattern is matched by WildcardMatch; "*.*" matches every name. Each
// appends to the list, and is false when no entry of any kind matches.

enum class FileOrder : uint32_t {
    ByName = 0,
    OldestCreatedFirst = 1,
    OldestAccessedFirst = 2,
    NewestCreatedFirst = 3,
    NewestAccessedFirst = 4,
};

bool ListFileNames(std::string_view folder, std::string_view pattern, std::vector<std::string>& names);
bool ListSubfolders(std::string_view folder, std::string_view pattern, std::vector<std::string>& names);
bool ListFilesByTime(std::string_view folder, std::string_view pattern, FileOrder order,
                     std::vector<std::string>& paths);
// The first file or folder that matches a path with wildcards.
std::optional<std::string> FindFirstName(std::string_view pattern);

}  // namespace vyrdax
