// The fixture of the firmware tests: each starts without a bundle.
#pragma once

#include <gmock/gmock.h>

#include "firmware/bundle/bundle.h"
#include "tests/support/development_bundle.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {

class FirmwareTest : public testing::Test {
protected:
    void SetUp() override { UnloadFirmwareBinary(); }

    // Loads a bundle of this chip's image alone; the other images stay as they are.
    static void LoadChipImage(ChipId id, FullFirmwareVersion version) {
        const ImageRow& row = *FindImageOfChip(id);
        auto bundle = NewBundle();
        bundle.AddImage(row, tools::DevelopmentImage(row, version), {version[0], version[1]});
        ASSERT_EQ(LoadBundle(SignBundle(bundle)), FirmwareLoaderStatus::MissingData);
    }
};

}  // namespace vyrdax::test
