#include "tests/support/development_bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "firmware/bundle/bundle.h"
#include "firmware/bundle/bundle_trust.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {

std::filesystem::path DevelopmentBundlePath() {
    return BuildDir() / "firmware" / "fw.bin";
}

tools::BundleBuilder NewBundle(std::string_view version_text) {
    return {version_text, BuiltInBundleTrust().id};
}

Bytes SignBundle(const tools::BundleBuilder& bundle) {
    return bundle.Sign(ReadFile(BuildDir() / "signing" / "key.pem"));
}

FirmwareLoaderStatus LoadBundle(ByteView bundle, FirmwareLoadDetails* details) {
    WriteFile(Root() / "fw.bin", AsText(bundle));
    setenv("OSTV3_EXE_DIR", Root().c_str(), 1);
    std::string text(build::kVersionText);
    auto status = FirmwareLoaderStatus::Ok;
    FirmwareLoadDetails ignored;
    const bool loaded = LoadFirmwareBinary(text, status, details != nullptr ? *details : ignored);
    EXPECT_EQ(loaded, status == FirmwareLoaderStatus::Ok);
    return status;
}

void LoadDevelopmentBundle() {
    std::string text = DevelopmentBundlePath();
    auto status = FirmwareLoaderStatus::UsePath;
    FirmwareLoadDetails details;
    LoadFirmwareBinary(text, status, details);
    ASSERT_EQ(status, FirmwareLoaderStatus::VersionMismatch) << "which is how a load by path succeeds";
}

}  // namespace vyrdax::test
