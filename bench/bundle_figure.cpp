// Loading a large firmware bundle, over reading and hashing the same file.
#include <fcntl.h>
#include <mbedtls/sha1.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench/host_side.h"
#include "bench/process_usage.h"
#include "platform/files/file_system.h"
#include "tools/firmware/bundle_builder.h"
#include "tools/firmware/development_images.h"

namespace vyrdax::bench {
namespace {

constexpr size_t kBundleSize = size_t{100} * 1000 * 1000;
constexpr int kRawImagesUsed = 4;
constexpr size_t kReadSize = size_t{1} << 20;
constexpr int kTries = 5;

// The placeholders, with the first raw images made large enough for the whole to reach the size.
std::string WriteLargeBundle() {
    tools::BundleBuilder bundle(VYRDAX_BENCH_VERSION, VYRDAX_BENCH_BUNDLE_ID);
    // 100,000,000 over 4 gives 25,000,000 bytes an image, so four raw images reach the size by
    // themselves.
    Bytes image(kBundleSize / kRawImagesUsed);
    uint32_t state = 1;
    // A linear congruential generator in wrapping 32-bit arithmetic, with a fixed seed, so each
    // run fills the image alike. The top byte is taken because the low bits of such a generator
    // repeat after short periods. The first state is 1,103,527,590, whose top byte is 65.
    for (uint8_t& byte : image) byte = static_cast<uint8_t>((state = state * 1'103'515'245 + 12'345) >> 24);
    int used = 0;
    for (const ImageRow& row : ImageTable()) {
        if (row.format != ImageFormat::Raw || used == kRawImagesUsed) continue;
        // One buffer serves all the large images; its first byte, 0 to 3, is what makes them
        // differ.
        image[0] = static_cast<uint8_t>(used++);
        bundle.AddImage(row, image, {tools::kDevelopmentVersion[0], tools::kDevelopmentVersion[1]});
    }
    tools::AddDevelopmentImages(bundle);
    const auto key = ReadWholeTextFile(VYRDAX_BENCH_BUNDLE_KEY);
    if (!key) throw std::runtime_error("cannot read the development key");
    std::string path = std::string(std::getenv("VYRDAX_ROOT")) + "/large-bundle.bin";
    const Bytes signed_bundle = bundle.Sign(*key);
    // Too few raw rows would merely end the loop above early, so the size is checked here.
    if (signed_bundle.size() < kBundleSize || !WriteWholeFile(path, signed_bundle)) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

// The floor: the time to open the file, read it in pieces of up to 1 MiB and hash it. The digest
// is dropped, since only the time is wanted.
double ReadAndHash(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw std::runtime_error("cannot read " + path);
    std::vector<uint8_t> buffer(kReadSize);
    mbedtls_sha1_context sha1;
    mbedtls_sha1_init(&sha1);
    mbedtls_sha1_starts_ret(&sha1);
    for (ssize_t count; (count = read(descriptor, buffer.data(), buffer.size())) > 0;) {
        mbedtls_sha1_update_ret(&sha1, buffer.data(), static_cast<size_t>(count));
    }
    uint8_t digest[20];
    mbedtls_sha1_finish_ret(&sha1, digest);
    mbedtls_sha1_free(&sha1);
    close(descriptor);
    return SecondsSince(start);
}

double Load(Bench& bench, const std::string& path) {
    char messages[1024];
    // Passed by pointer: set to the path mode before the call, and read as the result after it.
    uint32_t status = DAX_BUNDLE_USE_PATH;
    const auto start = std::chrono::steady_clock::now();
    bench.library.vyrdaxLoadFirmwareBinary(path.c_str(), &status, messages, sizeof messages);
    const double seconds = SecondsSince(start);
    // A path is never the version, so a good bundle reports a mismatch of that alone.
    if (status != DAX_BUNDLE_VERSION_MISMATCH) throw std::runtime_error("the large bundle did not load");
    return seconds;
}

}  // namespace

void MeasureBundle(Bench& bench) {
    const std::string path = WriteLargeBundle();
    std::vector<double> floor;
    std::vector<double> load;
    for (int i = 0; i < kTries; ++i) {
        // Floor and load take turns, so a slow spell of the machine tends to fall on both. The
        // median of five tries then passes over up to two outliers on either side.
        floor.push_back(ReadAndHash(path));
        load.push_back(Load(bench, path));
    }
    unlink(path.c_str());
    Note("bundle_floor_seconds", Median(floor));
    Note("bundle_load_seconds", Median(load));
    Report("bundle_ratio", Median(load) / Median(floor));
}

}  // namespace vyrdax::bench
