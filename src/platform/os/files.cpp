#include "platform/os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/os/file_descriptor.h"

namespace vyrdax::os {
namespace {

namespace fs = std::filesystem;

FileResult ResultOf(int error) {
    switch (error) {
        case 0:
            return FileResult::Ok;
        case ENOENT:
        case ENOTDIR:
            return FileResult::NotFound;
        case EACCES:
        case EPERM:
        case EBUSY:
        case ETXTBSY:
            return FileResult::Denied;
        default:
            return FileResult::Failed;
    }
}

// Only another holder refuses the lock: a file system without locks must stay usable.
bool Lock(const FileDescriptor& file, FileAccess access) {
    return flock(file.Get(), (access == FileAccess::Read ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0 ||
           errno != EWOULDBLOCK;
}

std::chrono::microseconds SinceEpoch(const statx_timestamp& time) {
    return std::chrono::microseconds(static_cast<uint64_t>(time.tv_sec) * 1'000'000 + time.tv_nsec / 1'000);
}

std::optional<FileStatus> StatusAt(int folder, const char* name) {
    struct statx status {};
    if (statx(folder, name, 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) return std::nullopt;
    return FileStatus{
        .is_folder = S_ISDIR(status.stx_mode),
        .size = static_cast<int64_t>(status.stx_size),
        .created = SinceEpoch((status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_mtime),
        .accessed = SinceEpoch(status.stx_atime),
    };
}

// This and the next give 0 or the system's error number.
int Rename(const std::string& source, const std::string& target, IfTargetExists if_exists) {
    if (if_exists == IfTargetExists::Fail) {
        if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
        // Not every file system knows the flag.
        if (errno != EINVAL) return errno;
        if (access(target.c_str(), F_OK) == 0) return EEXIST;
    }
    return std::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

int MoveBetweenVolumes(const std::string& source, const std::string& target, IfTargetExists if_exists) {
    std::string copy = target + ".XXXXXX";
    if (!FileDescriptor(mkostemp(copy.data(), O_CLOEXEC))) return errno;
    std::error_code copy_error;
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing, copy_error);
    const int error = copy_error ? copy_error.value() : Rename(copy, target, if_exists);
    if (error != 0) {
        unlink(copy.c_str());
        return error;
    }
    return unlink(source.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string NativePath(std::string_view path) {
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

BufferedFile OpenFile(std::string_view path, FileAccess access, FileSharing sharing) {
    const int flags =
        (access == FileAccess::Read ? O_RDONLY : O_RDWR) | (access == FileAccess::Replace ? O_CREAT : 0);
    FileDescriptor file(open(NativePath(path).c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    struct stat status {};
    if (!file || fstat(file.Get(), &status) != 0) return nullptr;
    if (S_ISREG(status.st_mode)) {
        // Lock first: a refused writer must not empty the file.
        if (sharing == FileSharing::DenyWrite && !Lock(file, access)) return nullptr;
        if (access == FileAccess::Replace && ftruncate(file.Get(), 0) != 0) return nullptr;
    } else if (!S_ISCHR(status.st_mode)) {
        return nullptr;
    }
    BufferedFile buffered(fdopen(file.Get(), access == FileAccess::Read ? "rb" : "r+b"));
    if (buffered) file.Release();
    return buffered;
}

std::optional<LocalFileTime> ModificationTime(std::FILE& file) {
    struct stat status {};
    std::tm local{};
    if (fstat(fileno(&file), &status) != 0 || !localtime_r(&status.st_mtime, &local)) return std::nullopt;
    return LocalFileTime{local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                         local.tm_hour, local.tm_min,     local.tm_sec};
}

std::optional<FileStatus> StatusOf(std::string_view path) {
    return StatusAt(AT_FDCWD, NativePath(path).c_str());
}

std::optional<std::vector<FolderEntry>> ListFolder(std::string_view folder) {
    const auto close = [](DIR* open_listing) { closedir(open_listing); };
    const std::unique_ptr<DIR, decltype(close)> listing(opendir(NativePath(folder).c_str()), close);
    if (!listing) return std::nullopt;
    std::vector<FolderEntry> entries;
    errno = 0;
    while (const dirent* entry = readdir(listing.get())) {
        // Without a status it is a dangling link, or has just been deleted.
        if (const auto status = StatusAt(dirfd(listing.get()), entry->d_name))
            entries.push_back({entry->d_name, *status});
        errno = 0;
    }
    if (errno != 0) return std::nullopt;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

std::optional<DiskSpace> DiskSpaceAt(std::string_view path) {
    struct statvfs volume {};
    fs::path place = NativePath(path);
    while (statvfs(place.empty() ? "." : place.c_str(), &volume) != 0) {
        if (errno != ENOENT || !place.has_relative_path()) return std::nullopt;
        place = place.parent_path();
    }
    return DiskSpace{uint64_t{volume.f_bavail} * volume.f_frsize,
                     uint64_t{volume.f_blocks} * volume.f_frsize};
}

std::optional<std::string> CurrentFolder() {
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    if (error) return std::nullopt;
    return folder.string();
}

std::string TempFolder() {
    std::error_code error;
    return fs::temp_directory_path(error).string();
}

bool MakeFolder(std::string_view path) {
    return mkdir(NativePath(path).c_str(), 0777) == 0;
}

FileResult RemoveFile(std::string_view path) {
    return ResultOf(unlink(NativePath(path).c_str()) == 0 ? 0 : errno);
}

bool RemoveFolderTree(std::string_view folder) {
    // A final slash would make the system follow a link.
    const std::string path = NativePath(folder.substr(0, folder.find_last_not_of("/\\") + 1));
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(path, error))) return false;
    fs::remove_all(path, error);
    return !error;
}

bool CopyOver(std::string_view source, std::string_view target) {
    std::error_code error;
    return fs::copy_file(NativePath(source), NativePath(target), fs::copy_options::overwrite_existing, error);
}

FileResult Move(std::string_view source, std::string_view target, IfTargetExists if_exists) {
    const std::string from = NativePath(source);
    const std::string to = NativePath(target);
    struct stat old {};
    const bool replaces_file = lstat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    int error = Rename(from, to, if_exists);
    if (error == EXDEV) error = MoveBetweenVolumes(from, to, if_exists);
    if (error == 0 && replaces_file)
        fchmodat(AT_FDCWD, to.c_str(), old.st_mode & ACCESSPERMS, AT_SYMLINK_NOFOLLOW);
    return ResultOf(error);
}

}  // namespace vyrdax::os
