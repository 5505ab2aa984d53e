#include "platform/files/paths.h"

#include <algorithm>

#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/system.h"

namespace vyrdax {
namespace {

size_t NameStart(std::string_view path) {
    return path.find_last_of("/\\") + 1;
}

// The length of the path where it has no extension.
size_t ExtensionStart(std::string_view path) {
    const size_t at = path.find_last_of("./\\");
    return at != std::string_view::npos && path[at] == '.' ? at : path.size();
}

}  // namespace

std::string JoinPath(std::string_view base, std::string_view name) {
    const bool separated =
        base.empty() || IsPathSeparator(base.back()) || (!name.empty() && IsPathSeparator(name.front()));
    return os::NativePath(base) + (separated ? "" : "/") + os::NativePath(name);
}

void ToBackslashes(std::string& path) {
    std::replace(path.begin(), path.end(), '/', '\\');
}

std::string GetFolderPart(std::string_view path) {
    return std::string(path.substr(0, NameStart(path)));
}

std::string GetFolderPartNoSeparator(std::string_view path) {
    std::string folder = GetFolderPart(path);
    if (!folder.empty()) folder.pop_back();
    return folder;
}

std::string GetFileName(std::string_view path, bool with_extension) {
    const std::string_view name = path.substr(NameStart(path));
    return std::string(with_extension ? name : name.substr(0, ExtensionStart(name)));
}

std::string GetExtension(std::string_view path) {
    return std::string(path.substr(ExtensionStart(path)));
}

bool ReplaceExtension(std::string& path, std::string_view extension) {
    const size_t start = ExtensionStart(path);
    if (start == path.size()) return false;
    path.replace(start, std::string::npos, extension);
    return true;
}

std::string GetExeDirectory() {
    const auto folder = os::GetEnvironment("OSTV3_EXE_DIR");
    if (!folder) return GetFolderPart(os::ExecutablePath());
    return IsPathSeparator(folder->back()) ? *folder : *folder + '/';
}

std::optional<std::string> GetCurrentFolder() {
    return os::CurrentFolder();
}

std::string GetTempFolder() {
    return JoinPath(os::TempFolder(), "");
}

bool MakeFolderAbsolute(std::string& path) {
    if (IsAbsolutePath(path)) return true;
    const auto current = GetCurrentFolder();
    if (!current) return false;
    path = JoinPath(JoinPath(*current, path), "");
    return true;
}

}  // namespace vyrdax
