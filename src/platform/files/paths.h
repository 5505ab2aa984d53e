// Taking UTF-8 paths apart and putting them together, and the folders that every program has. Both
// slashes are accepted; what is joined here uses the system's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vyrdax {

constexpr bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}
constexpr bool HasDriveLetter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':';
}
constexpr bool IsDotName(std::string_view name) {
    return name == "." || name == "..";
}
constexpr bool IsAbsolutePath(std::string_view path) {
    return HasDriveLetter(path) || (!path.empty() && IsPathSeparator(path.front()));
}

// Puts a separator between the two unless `base` is empty or either brings one.
std::string JoinPath(std::string_view base, std::string_view name);
void ToBackslashes(std::string& path);

// Up to and including the last separator; empty without one.
std::string GetFolderPart(std::string_view path);
std::string GetFolderPartNoSeparator(std::string_view path);
std::string GetFileName(std::string_view path, bool with_extension = true);
inline std::string GetFileNameNoExtension(std::string_view path) {
    return GetFileName(path, false);
}
// With its dot; empty when the file name has none.
std::string GetExtension(std::string_view path);
// `extension` brings its own dot. False, and no change, when the path has no extension.
bool ReplaceExtension(std::string& path, std::string_view extension);

// The host application's folder, with a final separator: OSTV3_EXE_DIR, else where its executable lies.
std::string GetExeDirectory();
std::optional<std::string> GetCurrentFolder();
// With a final separator; empty when there is none.
std::string GetTempFolder();
// Puts the current folder before a relative path and a separator behind it; an absolute path stays.
bool MakeFolderAbsolute(std::string& path);

}  // namespace vyrdax
