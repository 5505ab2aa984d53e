// The entry point of every test program: each test gets a private VYRDAX_ROOT, and no right to capture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/network_namespace.h"

namespace {

class PrivateRoot : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        root_ = std::filesystem::temp_directory_path() / "vyrdax-test-XXXXXX";
        if (!mkdtemp(root_.data())) std::abort();  // running against the real folders would be worse
        setenv("VYRDAX_ROOT", root_.c_str(), 1);
        vyrdax::test::SetCaptureRight(false);
    }

    void OnTestEnd(const testing::TestInfo&) override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::string root_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new PrivateRoot);
    return RUN_ALL_TESTS();
}
