#include "tests/support/test_paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vyrdax::test {

std::filesystem::path Root() {
    const char* root = std::getenv("VYRDAX_ROOT");
    return root ? root : "";
}

std::filesystem::path SourceDir() {
    return VYRDAX_SOURCE_DIR;
}

std::filesystem::path BuildDir() {
    return VYRDAX_BUILD_DIR;
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return content.str();
}

}  // namespace vyrdax::test
