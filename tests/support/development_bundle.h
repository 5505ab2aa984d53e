// Firmware bundles for tests: the one that the build made, and others signed with the same key.
#pragma once

#include <filesystem>
#include <string_view>

#include "firmware/bundle/load_status.h"
#include "platform/build_settings.h"
#include "tools/firmware/development_images.h"

namespace vyrdax::test {

std::filesystem::path DevelopmentBundlePath();

// Without records, and with the id that the library expects.
tools::BundleBuilder NewBundle(std::string_view version_text = build::kVersionText);
Bytes SignBundle(const tools::BundleBuilder& bundle);

// Both make it the process's bundle. The first loads it as "fw.bin" of the program's folder, which is
// Root() from then on.
FirmwareLoaderStatus LoadBundle(ByteView bundle, FirmwareLoadDetails* details = nullptr);
void LoadDevelopmentBundle();

}  // namespace vyrdax::test
