// vyrdax-bundle: builds and signs a firmware bundle.
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "platform/files/file_system.h"
#include "tools/firmware/bundle_builder.h"
#include "tools/firmware/development_images.h"

namespace vyrdax::tools {
namespace {

constexpr std::string_view kUsage =
    "usage: vyrdax-bundle OUTPUT VERSION ID KEY.pem (FOLDER | --placeholders)\n"
    "\n"
    "FOLDER holds every image under its file name or, if it has none, under its key. For an image whose\n"
    "version the bundle records, NAME.version beside it holds MAJOR.MINOR. The library accepts only a\n"
    "bundle that holds every image, so the first one that FOLDER lacks ends the run.\n"
    "--placeholders takes the images made for simulated devices instead.\n";

std::string ReadInput(const std::string& path) {
    auto content = ReadWholeTextFile(path);
    if (!content) throw std::runtime_error("cannot read " + path);
    return std::move(*content);
}

MajorMinor ReadVersion(const std::string& path) {
    std::istringstream text(ReadInput(path));
    unsigned major = 0;
    unsigned minor = 0;
    char dot = 0;
    if (!(text >> major >> dot >> minor) || dot != '.' || major > 255 || minor > 255 || text >> dot) {
        throw std::runtime_error(path + " does not hold MAJOR.MINOR");
    }
    return {static_cast<uint8_t>(major), static_cast<uint8_t>(minor)};
}

// The library refuses a bundle that lacks the record of any key, so every image is needed.
void AddImagesOfFolder(BundleBuilder& bundle, const std::string& folder) {
    for (const ImageRow& row : ImageTable()) {
        const std::string path = folder + '/' + std::string(row.file_name.empty() ? row.key : row.file_name);
        if (!FileExists(path)) throw std::runtime_error(path + " is missing, and a bundle needs every image");
        bundle.AddImage(row, AsBytes(ReadInput(path)),
                        row.HasVersionKeys() ? ReadVersion(path + ".version") : MajorMinor{});
    }
}

void BuildBundle(const std::string& output, std::string_view version, std::string_view id,
                 const std::string& key_path, const std::string& images) {
    BundleBuilder bundle(version, id);
    if (images == "--placeholders") {
        AddDevelopmentImages(bundle);
    } else {
        AddImagesOfFolder(bundle, images);
    }
    const Bytes bytes = bundle.Sign(ReadInput(key_path));
    if (!WriteWholeFile(output, bytes)) throw std::runtime_error("cannot write " + output);
}

}  // namespace
}  // namespace vyrdax::tools

int main(int argc, char** argv) {
    constexpr int kImagesArgument = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            std::cout << vyrdax::tools::kUsage;
            return 0;
        }
        if (argument.starts_with('-') && !(i == kImagesArgument && argument == "--placeholders")) {
            std::cerr << "vyrdax-bundle: unknown option " << argument << '\n' << vyrdax::tools::kUsage;
            return 2;
        }
    }
    if (argc != kImagesArgument + 1) {
        std::cerr << vyrdax::tools::kUsage;
        return 2;
    }
    try {
        vyrdax::tools::BuildBundle(argv[1], argv[2], argv[3], argv[4], argv[5]);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "vyrdax-bundle: " << error.what() << '\n';
        return 1;
    }
}
