#include "tests/support/make_zip.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include "tests/support/test_paths.h"

namespace vyrdax::test {

std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    const auto path = Root() / "made.zip";
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, content] : entries) {
        EXPECT_EQ(zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_BEST_SPEED),
                  ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
        EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
    std::string bytes = ReadFile(path);
    std::filesystem::remove(path);
    return bytes;
}

}  // namespace vyrdax::test
