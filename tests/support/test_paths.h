// The folders that a test may use, and whole-file access to them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vyrdax::test {

// This test's own VYRDAX_ROOT: empty when the test starts and removed when it ends.
std::filesystem::path Root();
std::filesystem::path SourceDir();
std::filesystem::path BuildDir();

// Creates the folders on the way.
void WriteFile(const std::filesystem::path& path, std::string_view content);
// Empty for a file that is not there.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace vyrdax::test
