// The library as a guest in a host's process: loading, unloading, forking and exiting.
#include <gmock/gmock.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/loaded_library.h"
#include "tests/support/eventually.h"

namespace vyrdax::test {
namespace {

namespace fs = std::filesystem;

fs::path Root() {
    return std::getenv("VYRDAX_ROOT");
}

ptrdiff_t EntryCount(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), {});
}

// Every file and folder below, named objects included.
ptrdiff_t TreeCount(const fs::path& folder) {
    return std::distance(fs::recursive_directory_iterator(folder), {});
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's allocator, which takes the place of malloc's.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// The bytes that the process holds on its heap.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

bool IsMapped() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("libvyrdax.so") != std::string::npos) return true;
    }
    return false;
}

DaxHandle OpenFirst(const LoadedLibrary& library) {
    DaxDevice device{};
    int32_t count = 1;
    DaxHandle handle = 0;
    if (library.CALL(vyrdaxFindDevices, &device, &count, nullptr, 0, nullptr) && count == 1) {
        library.CALL(vyrdaxOpenDevice, &device, &handle, nullptr, 0, 0, nullptr);
    }
    return handle;
}

bool Echoes(const LoadedLibrary& library, DaxHandle handle) {
    const DaxMessage frame{.arbitrationId = 0x123};
    return library.CALL(vyrdaxTxMessages, handle, &frame, DAX_NETWORK_HS_CAN, 1) == 1 &&
           library.CALL(vyrdaxWaitForRxMessagesWithTimeOut, handle, 30'000) == 1;
}

TEST(Loading, UnloadingClosesOpenDevicesAndLeavesNothingBehind) {
    const auto use_and_unload = [] {
        const LoadedLibrary library;
        ASSERT_TRUE(IsMapped());
        EXPECT_TRUE(Echoes(library, OpenFirst(library)));
    };
    std::thread([] {}).join();  // a sanitizer starts a thread of its own with the first one
    const auto descriptors = EntryCount("/proc/self/fd");
    const auto threads = EntryCount("/proc/self/task");
    const auto files = EntryCount(Root());

    for (int round = 0; round < 3; ++round) {
        use_and_unload();
        EXPECT_FALSE(IsMapped());
        EXPECT_EQ(EntryCount("/proc/self/fd"), descriptors);
        EXPECT_TRUE(Eventually([&] { return EntryCount("/proc/self/task") <= threads; }));
        EXPECT_EQ(EntryCount(Root()), files);
    }
}

// What the process holds, in the measures in which an unloaded library could leave something behind.
struct Holdings {
    ptrdiff_t descriptors = EntryCount("/proc/self/fd");
    ptrdiff_t threads = EntryCount("/proc/self/task");
    ptrdiff_t files = TreeCount(Root());
    size_t heap = HeapInUse();
};

TEST(Loading, AHundredLoadsLeakNothingAlsoWithDevicesLeftOpen) {
    constexpr int kRounds = 100;
    // More than this would be a leak of each round's, however small: a round allocates far more.
    constexpr size_t kHeapSlack = 16 * 1024;
    constexpr int kWarmingRounds = 10;
    // Every other round leaves its device open for the unloading to close.
    const auto round = [](int number) {
        const LoadedLibrary library;
        const DaxHandle handle = OpenFirst(library);
        ASSERT_TRUE(Echoes(library, handle));
        if (number % 2 == 0) return;
        int32_t error_count = 0;
        EXPECT_EQ(library.CALL(vyrdaxClosePort, handle, &error_count), 1);
        library.CALL(vyrdaxFreeObject, handle);
    };
    std::thread([] {}).join();  // a sanitizer starts a thread of its own with the first one
    const auto threads = EntryCount("/proc/self/task");
    // The first loadings leave what the runtime keeps for good: the C++ library's pools, the threads' heaps.
    for (int number = 0; number < kWarmingRounds; ++number) round(number);
    ASSERT_TRUE(Eventually([&] { return EntryCount("/proc/self/task") <= threads; }));
    const Holdings before;

    for (int number = 1; number <= kRounds && !HasFatalFailure(); ++number) round(number);

    EXPECT_FALSE(IsMapped());
    EXPECT_TRUE(Eventually([&] { return EntryCount("/proc/self/task") <= before.threads; }));
    const Holdings after;
    EXPECT_EQ(after.descriptors, before.descriptors);
    EXPECT_EQ(after.files, before.files);
    EXPECT_LE(after.heap, before.heap + kHeapSlack) << "grew by " << after.heap - before.heap;
}

TEST(Loading, TheBundleIsFoundBesideTheLibrary) {
    const fs::path folder = Root() / "plugins";
    fs::create_directory(folder);
    fs::copy_file(VYRDAX_LIBRARY, folder / "libvyrdax.so");
    fs::copy_file(fs::path(std::getenv("OSTV3_EXE_DIR")) / "fw.bin", folder / "fw.bin");
    setenv("OSTV3_EXE_DIR", Root().c_str(), 1);

    EXPECT_NE(OpenFirst(LoadedLibrary((folder / "libvyrdax.so").c_str())), 0u);
}

TEST(Loading, WithoutABundleItSaysSoAndFindsNothing) {
    setenv("OSTV3_EXE_DIR", Root().c_str(), 1);
    testing::internal::CaptureStderr();
    const LoadedLibrary library;
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::StartsWith("Error Loading fw.bin:\nFile not found\nVersion required: v3."));
    EXPECT_EQ(OpenFirst(library), 0u);
}

TEST(Loading, AHostMayExitWithADeviceOpen) {
    const auto open_and_exit = [] {
        const LoadedLibrary library;
        std::exit(Echoes(library, OpenFirst(library)) ? 0 : 1);
    };
    EXPECT_EXIT(open_and_exit(), testing::ExitedWithCode(0), "^$");
}

// What the library has a fork do goes with the library: a host forks safely once it is unloaded.
TEST(Loading, AForkedChildThatExitsLeavesTheDeviceToItsParent) {
    const auto fork_and_exit = [] {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) std::exit(0);
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    {
        const LoadedLibrary library;
        const DaxHandle handle = OpenFirst(library);
        EXPECT_TRUE(fork_and_exit());
        EXPECT_TRUE(Echoes(library, handle));
    }
    ASSERT_FALSE(IsMapped());
    EXPECT_TRUE(fork_and_exit());
}

}  // namespace
}  // namespace vyrdax::test
