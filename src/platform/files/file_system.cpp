#include "platform/files/file_system.h"

#include <algorithm>
#include <array>

#include "platform/os/files.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

using os::FileResult;

// Reads to the end rather than by the size, which the kernel's own files do not state truly.
template <typename Buffer>
std::optional<Buffer> ReadToEnd(std::string_view path, size_t max_size) {
    const auto size = static_cast<size_t>(GetFileSizeAt(path));
    const auto file = os::OpenFile(path, os::FileAccess::Read, os::FileSharing::Any);
    if (!file) return std::nullopt;
    Buffer content;
    if (size <= max_size) content.reserve(size);
    std::array<typename Buffer::value_type, 16384> block;
    while (const size_t count = std::fread(block.data(), 1, block.size(), file.get())) {
        if (count > max_size - content.size()) return std::nullopt;
        content.insert(content.end(), block.data(), block.data() + count);
    }
    if (std::ferror(file.get()) != 0) return std::nullopt;
    return content;
}

template <typename Operation>
FileResult RetryWhileDenied(int32_t attempts, Milliseconds step, Operation operation) {
    FileResult result = FileResult::Denied;
    for (int32_t attempt = 0; attempt < attempts && result == FileResult::Denied; ++attempt) {
        if (attempt > 0) SleepFor(attempt * step);
        result = operation();
    }
    return result;
}

std::vector<os::FolderEntry> FindEntries(std::string_view pattern) {
    auto entries = os::ListFolder(GetFolderPart(pattern) + '.');
    if (!entries) return {};
    const std::string names = GetFileName(pattern);
    if (names != "*.*")
        std::erase_if(*entries, [&](const auto& entry) { return !WildcardMatch(entry.name, names); });
    return std::move(*entries);
}

bool ListNames(std::string_view pattern, bool of_folders, std::vector<std::string>& names) {
    const auto entries = FindEntries(pattern);
    for (const auto& [name, status] : entries) {
        if (status.is_folder == of_folders && !IsDotName(name)) names.push_back(name);
    }
    return !entries.empty();
}

bool ComesBefore(const os::FileStatus& a, const os::FileStatus& b, FileOrder order) {
    switch (order) {
        case FileOrder::OldestCreatedFirst:
            return a.created < b.created;
        case FileOrder::OldestAccessedFirst:
            return a.accessed < b.accessed;
        case FileOrder::NewestCreatedFirst:
            return a.created > b.created;
        case FileOrder::NewestAccessedFirst:
            return a.accessed > b.accessed;
        default:
            return false;
    }
}

}  // namespace

std::optional<Bytes> ReadWholeFile(std::string_view path, size_t max_size) {
    return ReadToEnd<Bytes>(path, max_size);
}

std::optional<std::string> ReadWholeTextFile(std::string_view path, size_t max_size) {
    return ReadToEnd<std::string>(path, max_size);
}

bool WriteWholeFile(std::string_view path, ByteView content) {
    auto file = os::OpenFile(path, os::FileAccess::Replace, os::FileSharing::DenyWrite);
    if (!file) return false;
    if (!content.empty() && std::fwrite(content.data(), content.size(), 1, file.get()) != 1) return false;
    return std::fclose(file.release()) == 0;
}

bool FileExists(std::string_view path) {
    const auto status = os::StatusOf(path);
    return status && !status->is_folder;
}

bool IsFolder(std::string_view path) {
    const auto status = os::StatusOf(path);
    return status && status->is_folder;
}

int64_t GetFileSizeAt(std::string_view path) {
    const auto status = os::StatusOf(path);
    return status && !status->is_folder ? status->size : 0;
}

std::optional<DiskSpaceKb> GetDiskSpaceKb(std::string_view path) {
    const auto space = os::DiskSpaceAt(path);
    if (!space) return std::nullopt;
    const auto to_kb = [](uint64_t bytes) {
        return static_cast<uint32_t>(std::min<uint64_t>(bytes / 1024, UINT32_MAX));
    };
    return DiskSpaceKb{to_kb(space->available), to_kb(space->total)};
}

bool CreateFolder(std::string_view path) {
    return os::MakeFolder(path);
}

bool CreateFolderTree(std::string_view path) {
    // Create first and look afterwards: another process may be building the same tree.
    const auto ensure = [](std::string_view folder) { return CreateFolder(folder) || IsFolder(folder); };
    for (size_t end = 1; end < path.size(); ++end) {
        if (IsPathSeparator(path[end]) && !ensure(path.substr(0, end))) return false;
    }
    return ensure(path);
}

bool DeleteFolderTree(std::string_view folder) {
    return os::RemoveFolderTree(folder);
}

bool CopyFileReplacing(std::string_view source, std::string_view target) {
    return os::CopyOver(source, target);
}

bool MoveFileTo(std::string_view source, std::string_view target) {
    return os::Move(source, target, os::IfTargetExists::Fail) == FileResult::Ok;
}

bool DeleteFileAt(std::string_view path) {
    return os::RemoveFile(path) == FileResult::Ok;
}

bool DeleteFileWithRetry(std::string_view path, int32_t attempts, Milliseconds step) {
    const FileResult result = RetryWhileDenied(attempts, step, [&] { return os::RemoveFile(path); });
    return result == FileResult::Ok || result == FileResult::NotFound;
}

bool ReplaceFileWithRetry(std::string_view source, std::string_view target, int32_t attempts,
                          Milliseconds step) {
    const auto replace = [&] { return os::Move(source, target, os::IfTargetExists::Replace); };
    return RetryWhileDenied(attempts, step, replace) == FileResult::Ok;
}

bool ListFileNames(std::string_view folder, std::string_view pattern, std::vector<std::string>& names) {
    return ListNames(JoinPath(folder, pattern), false, names);
}

bool ListSubfolders(std::string_view folder, std::string_view pattern, std::vector<std::string>& names) {
    return ListNames(JoinPath(folder, pattern), true, names);
}

bool ListFilesByTime(std::string_view folder, std::string_view pattern, FileOrder order,
                     std::vector<std::string>& paths) {
    const std::string search = JoinPath(folder, pattern);
    auto entries = FindEntries(search);
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& a, const auto& b) { return ComesBefore(a.status, b.status, order); });
    for (const auto& [name, status] : entries) {
        if (!status.is_folder) paths.push_back(GetFolderPart(search) + name);
    }
    return !entries.empty();
}

std::optional<std::string> FindFirstName(std::string_view pattern) {
    for (const auto& entry : FindEntries(pattern)) {
        if (!IsDotName(entry.name)) return entry.name;
    }
    return std::nullopt;
}

}  // namespace vyrdax
