// Small files that several processes read and change at once: settings and logs. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/file_descriptor.h"

namespace vyrdax::os {

// The whole of a regular file; nothing when it cannot be read or is larger than any such file should be.
std::optional<std::string> ReadSharedFile(const std::string& path);

// Creates the file, for its owner only, and the folders on the way, unless it exists.
void EnsureSharedFile(const std::string& path, std::string_view content);

// Lets `change` edit the content of an existing file and, if it returns true, replaces the file in one
// step. Readers see the old content or the new, and no two updates overlap.
bool UpdateSharedFile(const std::string& path, const std::function<bool(std::string& content)>& change);

enum class LogFileMode { Append, Replace };
FileDescriptor OpenLogFile(std::string_view path, LogFileMode mode);
std::optional<uint64_t> LogFileSize(const FileDescriptor& file);
// Replaces any file at `to`.
bool RenameLogFile(std::string_view from, std::string_view to);

}  // namespace vyrdax::os
