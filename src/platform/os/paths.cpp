#include "platform/os/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <sstream>

#include "platform/os/shared_file.h"
#include "platform/os/system.h"

namespace vyrdax::os {
namespace {

std::optional<std::string> HomeFolder() {
    if (auto home = GetEnvironment("HOME")) return home;
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> strings{};
    getpwuid_r(geteuid(), &entry, strings.data(), strings.size(), &found);
    if (!found || !*found->pw_dir) return std::nullopt;
    return found->pw_dir;
}

// A line of /proc/self/maps begins with an address range, "7f00-7f80".
bool MappingHolds(std::string_view line, uintptr_t address) {
    const char* const end = line.data() + line.size();
    uintptr_t low = 0;
    uintptr_t high = 0;
    const char* const dash = std::from_chars(line.data(), end, low, 16).ptr;
    if (dash != end) std::from_chars(dash + 1, end, high, 16);
    return low <= address && address < high;
}

}  // namespace

std::optional<std::string> RootFolder() {
    auto root = GetEnvironment("VYRDAX_ROOT");
    while (root && root->ends_with('/')) root->pop_back();
    return root;
}

std::optional<std::string> ConfigFolder() {
    if (auto root = RootFolder()) return root;
    if (auto folder = GetEnvironment("XDG_CONFIG_HOME"); folder && folder->starts_with('/')) return folder;
    if (const auto home = HomeFolder()) return *home + "/.config";
    return std::nullopt;
}

std::string NamedObjectFolder() {
    return RootFolder().value_or("/dev/shm");
}

std::string SystemPath(std::string_view path) {
    return RootFolder().value_or("").append(path);
}

std::string ExecutablePath() {
    std::array<char, PATH_MAX> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    return length > 0 ? std::string(path.data(), length) : std::string();
}

// The kernel's name for the mapping is absolute. The loader's is whatever the host gave to dlopen, and
// goes stale when the host changes folder.
std::string LibraryPath() {
    std::istringstream maps(ReadSharedFile("/proc/self/maps").value_or(""));
    for (std::string line; std::getline(maps, line);) {
        if (!MappingHolds(line, reinterpret_cast<uintptr_t>(&MappingHolds))) continue;
        const size_t path = line.find('/');
        return path == std::string::npos ? std::string() : line.substr(path);
    }
    return {};
}

}  // namespace vyrdax::os
