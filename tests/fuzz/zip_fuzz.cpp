// A zip archive from outside: an entry unpacks to its stated size or not at all, and extracting writes
// nothing outside the target folder.
#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "platform/files/zip_archive.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

constexpr size_t kLargestEntry = 1 << 20;
constexpr size_t kLargestExtraction = 1 << 16;

// Whether `folder` holds nothing but the entries named.
bool HoldsOnly(const std::filesystem::path& folder, std::initializer_list<std::string_view> names) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (std::find(names.begin(), names.end(), entry.path().filename().string()) == names.end())
            return false;
    }
    return true;
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    const auto archive = ZipArchive::OpenMemory({data, size});
    if (!archive) return 0;
    for (size_t index = 0; index < archive->Entries().size(); ++index) {
        const auto content = archive->Read(index, kLargestEntry);
        if (content) fuzz::Require(content->size() == archive->Entries()[index].size);
    }

    const std::filesystem::path root = std::filesystem::path(fuzz::WriteInputFile({})).parent_path();
    // Two levels above the target, to see a name that climbs out by one or by two.
    const std::filesystem::path outer = root / "outer";
    std::filesystem::create_directory(outer);
    archive->ExtractTo((outer / "target").string(), kLargestExtraction);
    fuzz::Require(HoldsOnly(root, {"input", "outer"}) && HoldsOnly(outer, {"target"}));
    std::filesystem::remove_all(outer);
    return 0;
}
