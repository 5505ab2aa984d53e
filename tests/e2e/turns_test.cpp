// Host processes that update devices at once take turns on the machine, and one that ends during an update
// does what a close does. These run under the simulations that their own test entries set up
// (tests/e2e/CMakeLists.txt): eight Talmo3 devices behind the bundle for the turns, five for the ends.
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/loaded_library.h"

#if defined(__SANITIZE_ADDRESS__)
// Set by a host that exits with a thread left inside its own code: the leak checker's look at the threads at
// the exit cannot read that one's thread-local blocks, and the process is not a leak test.
constinit std::atomic<bool> skip_leak_check = false;
extern "C" __attribute__((visibility("default"))) int
__lsan_is_turned_off() {  // NOLINT(bugprone-reserved-identifier,readability-identifier-naming)
    return skip_leak_check ? 1 : 0;
}
#endif

namespace vyrdax::test {
namespace {

constexpr size_t kDevices = 8;
constexpr size_t kProcesses = 4;

std::vector<DaxDevice> Found(const LoadedLibrary& library) {
    std::vector<DaxDevice> found(DAX_MAX_DEVICES);
    int32_t count = DAX_MAX_DEVICES;
    if (library.CALL(vyrdaxFindDevices, found.data(), &count, nullptr, 0, nullptr) != 1) count = 0;
    found.resize(count);
    return found;
}

// Whether a frame that the handle transmits comes back to it as transmitted.
bool Echoes(const LoadedLibrary& library, DaxHandle handle) {
    const DaxMessage frame{.arbitrationId = 0x2A5};
    if (library.CALL(vyrdaxTxMessages, handle, &frame, DAX_NETWORK_HS_CAN, 1) != 1) return false;
    std::vector<DaxMessage> batch(DAX_MAX_MESSAGES);
    for (int wait = 0; wait < 100 && library.CALL(vyrdaxWaitForRxMessagesWithTimeOut, handle, 100) >= 0;
         ++wait) {
        int32_t count = 0;
        int32_t errors = 0;
        library.CALL(vyrdaxGetMessages, handle, batch.data(), &count, &errors);
        for (int32_t i = 0; i < count; ++i) {
            if (batch[i].arbitrationId == 0x2A5 && batch[i].status & DAX_STATUS_TRANSMITTED) return true;
        }
    }
    return false;
}

// Opens the devices at these places of the search's list, which the parent made, from a thread each, all at
// once; each must be current afterwards and echo. The exit status of a child. The list is found before the
// children start, as a host finds its devices before it opens them: a search beside an update that flashes
// finds nothing.
int OpenAtOnce(std::vector<DaxDevice> found, const std::vector<size_t>& places, uint32_t options,
               bool force) {
    const LoadedLibrary library;
    std::vector<std::future<bool>> opens;
    for (const size_t place : places) {
        opens.push_back(std::async(std::launch::async, [&, place] {
            DaxHandle handle = 0;
            if (library.CALL(vyrdaxOpenDevice, &found[place], &handle, nullptr, 0, options, nullptr) != 1)
                return false;
            const bool updated = !force || library.CALL(vyrdaxForceFirmwareUpdate, handle) == 1;
            const bool ok =
                updated && library.CALL(vyrdaxFirmwareUpdateRequired, handle) == 0 && Echoes(library, handle);
            library.CALL(vyrdaxFreeObject, handle);
            return ok;
        }));
    }
    bool all = true;
    for (auto& open : opens) all = open.get() && all;
    return all ? 0 : 1;
}

// Runs each body in a process of its own, all released at the same moment; their exit statuses.
std::vector<int> InProcesses(const std::vector<std::function<int()>>& bodies) {
    int start[2];
    if (pipe(start) != 0) return {};
    std::vector<pid_t> children;
    for (const auto& body : bodies) {
        const pid_t child = fork();
        if (child == 0) {
            close(start[1]);
            char none;
            _exit(read(start[0], &none, 1) == 0 ? body() : 3);
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    std::vector<int> statuses;
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return statuses;
}

bool UnderTheirSimulation(size_t devices) {
    const LoadedLibrary library;
    return Found(library).size() == devices;
}

std::vector<DaxDevice> FoundBeforehand() {
    const LoadedLibrary library;
    return Found(library);
}

TEST(Turns, OutdatedDevicesOpenedAtOnceByProcessesAreAllUpdatedAndOpen) {
    const auto found = FoundBeforehand();
    if (found.size() != kDevices) GTEST_SKIP() << "needs vyrdax-sim --outdated with eight Talmo3 devices";
    std::vector<std::function<int()>> bodies;
    for (size_t process = 0; process < kProcesses; ++process) {
        const size_t first = process * kDevices / kProcesses;
        bodies.push_back([&found, first] {
            return OpenAtOnce(found, {first, first + 1}, 0, /*force=*/false);
        });
    }
    EXPECT_THAT(InProcesses(bodies), testing::Each(0));
}

TEST(Turns, ForcedUpdatesFromTwoProcessesAtOnceBothSucceed) {
    const auto found = FoundBeforehand();
    if (found.size() != kDevices) GTEST_SKIP() << "needs vyrdax-sim --outdated with eight Talmo3 devices";
    const auto force = [&found](size_t place) {
        return [&found, place] {
            return OpenAtOnce(found, {place}, DAX_OPEN_NO_FIRMWARE_UPDATE, /*force=*/true);
        };
    };
    EXPECT_THAT(InProcesses({force(0), force(1)}), testing::Each(0));
}

// When the host's main returns while another thread's open updates the device: a second or three into the
// library's wait for the device to start its bootloader, which it has been asked to enter, or mid-flash; and
// mid-flash while main holds the lock that the progress callback takes, which the callback then waits for.
enum class Moment { OneSecondIn, ThreeSecondsIn, MidFlash, MidFlashHoldingTheCallbacksLock };

constexpr size_t kEndingDevices = 4;
constexpr size_t kLeftBehindDevices = kEndingDevices + 1;  // the last for a host short of descriptors

std::atomic<bool> flashing = false;

// The host's record of the progress, made before the update as a host's own objects are: the exit destroys
// it once the update has ended, after the wait.
std::mutex progress_mutex;
std::vector<std::u16string>& ProgressTexts() {
    static std::vector<std::u16string> texts;
    return texts;
}

std::atomic<DaxHandle> forced_handle = 0;
std::atomic<int> progress_calls = 0;
std::atomic<int> progress_calls_ended = 0;

void NoteProgress(const DaxChar16* text, int32_t percent) {
    ++progress_calls;
    const std::lock_guard lock(progress_mutex);
    ProgressTexts().emplace_back(reinterpret_cast<const char16_t*>(text));
    if (percent > 0) flashing = true;
    ++progress_calls_ended;
}

// Whether a search finds nothing, as every search does while an update flashes.
bool SearchFindsNothing(const LoadedLibrary& library) {
    std::array<DaxDevice, DAX_MAX_DEVICES> found{};
    int32_t count = DAX_MAX_DEVICES;
    return library.CALL(vyrdaxFindDevices, found.data(), &count, nullptr, 0, nullptr) == 1 && count == 0;
}

// A host process that opens the device at this place of the search's list on a thread of its own, and ends
// as its main returns, at the moment given: the exit's handlers and the unload of a library that the host
// never unloaded run while the open's thread still runs.
int EndDuringOpen(size_t place, Moment moment, bool forced = false) {
    alarm(120);                                     // an exit that hangs fails the test
    const auto* const library = new LoadedLibrary;  // the loader unloads it at the exit, as for any host
    std::vector<DaxDevice> found = Found(*library);
    if (found.size() != kLeftBehindDevices) return 2;
    ProgressTexts().reserve(0);
    // A host's own object that frees its device as the exit destroys it, after the update's thread has come
    // back from the callback and gone no further: the free must not wait for that thread.
    static const LoadedLibrary* s_library = library;
    if (forced) std::atexit([] { s_library->CALL(vyrdaxFreeObject, forced_handle.load()); });
    // Runs once the end of the updates has stopped waiting, before the texts are destroyed and before the
    // library's own stop: the lock is given back as main's objects go, and the update's thread that then
    // comes back from the callback must go no further, nor the library's stop wait for it.
    if (moment == Moment::MidFlashHoldingTheCallbacksLock) {
        std::atexit([] {
            // Until the callback that waited has noted its text, before the texts are destroyed.
            const int calls = progress_calls_ended;
            progress_mutex.unlock();
            while (progress_calls_ended == calls) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            progress_mutex.lock();
        });
    }
    library->CALL(vyrdaxSetReflashCallback, NoteProgress);
    // A forced update runs on a handle that the host holds, which the library's stop then closes.
    std::thread([library, forced, record = found[place]]() mutable {
        DaxHandle handle = 0;
        const uint32_t options = forced ? DAX_OPEN_NO_FIRMWARE_UPDATE : 0;
        if (library->CALL(vyrdaxOpenDevice, &record, &handle, nullptr, 0, options, nullptr) != 1 || !forced)
            return;
        forced_handle = handle;
        library->CALL(vyrdaxForceFirmwareUpdate, handle);
    }).detach();

    // The update holds the machine's flashers from just before it asks the device to enter its bootloader,
    // and then waits 4 s for it to start.
    const auto until = [](auto condition) {
        while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    if (moment == Moment::MidFlash || moment == Moment::MidFlashHoldingTheCallbacksLock) {
        until([] { return flashing.load(); });
        // Held through the exit, as by a main loop that its host has left, once the next call waits for it.
        if (moment == Moment::MidFlashHoldingTheCallbacksLock) {
#if defined(__SANITIZE_ADDRESS__)
            skip_leak_check = true;
#endif
            progress_mutex.lock();
            const int calls = progress_calls;
            until([&] { return progress_calls != calls; });
        }
    } else {
        until([&] { return SearchFindsNothing(*library); });
        std::this_thread::sleep_for(moment == Moment::OneSecondIn ? std::chrono::seconds(1)
                                                                  : std::chrono::seconds(3));
    }
    std::exit(0);
}

// The device with this serial number, once a search finds it.
std::optional<DaxDevice> FoundAgain(const LoadedLibrary& library, uint32_t serial_number) {
    for (int attempt = 0; attempt < 600; ++attempt) {
        for (const DaxDevice& device : Found(library)) {
            if (device.serialNumber == serial_number) return device;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// The device with this serial number is found again, opens with `options`, is current and echoes.
void ExpectBackCurrentAndEchoing(uint32_t serial_number, uint32_t options) {
    const LoadedLibrary library;
    auto device = FoundAgain(library, serial_number);
    ASSERT_TRUE(device);
    DaxHandle handle = 0;
    ASSERT_EQ(library.CALL(vyrdaxOpenDevice, &*device, &handle, nullptr, 0, options, nullptr), 1);
    EXPECT_EQ(library.CALL(vyrdaxFirmwareUpdateRequired, handle), 0);
    EXPECT_TRUE(Echoes(library, handle));
    library.CALL(vyrdaxFreeObject, handle);
}

uint32_t SerialNumberAt(size_t place) {
    const LoadedLibrary library;
    return Found(library).at(place).serialNumber;
}

class EndOfProcess : public testing::TestWithParam<Moment> {};

TEST_P(EndOfProcess, DuringTheUpdateOfAnOpenLeavesTheDeviceCurrentAndInItsApplication) {
    if (!UnderTheirSimulation(kLeftBehindDevices))
        GTEST_SKIP() << "needs vyrdax-sim --outdated with five Talmo3 devices";
    const auto place = static_cast<size_t>(GetParam());
    const uint32_t serial_number = SerialNumberAt(place);
    ASSERT_THAT(InProcesses({[&] { return EndDuringOpen(place, GetParam()); }}), testing::ElementsAre(0));

    ExpectBackCurrentAndEchoing(serial_number, DAX_OPEN_NO_FIRMWARE_UPDATE);
}

INSTANTIATE_TEST_SUITE_P(Moments, EndOfProcess,
                         testing::Values(Moment::OneSecondIn, Moment::ThreeSecondsIn, Moment::MidFlash));

// The exit does not wait for a callback that waits for the host: the process ends after the callback's grace,
// and leaves the device as a kill would, mid-flash, where the next open brings it back and updates it.
// With an open's update and with a forced update of a handle that the host holds.
class HeldCallbackEndOfProcess : public testing::TestWithParam<bool> {};

TEST_P(HeldCallbackEndOfProcess, LeavesTheDeviceForTheNextOpen) {
    if (!UnderTheirSimulation(kLeftBehindDevices))
        GTEST_SKIP() << "needs vyrdax-sim --outdated with five Talmo3 devices";
    constexpr Moment kMoment = Moment::MidFlashHoldingTheCallbacksLock;
    const auto place = static_cast<size_t>(kMoment);
    const uint32_t serial_number = SerialNumberAt(place);
    ASSERT_THAT(InProcesses({[&] { return EndDuringOpen(place, kMoment, GetParam()); }}),
                testing::ElementsAre(0));

    ExpectBackCurrentAndEchoing(serial_number, 0);
}

INSTANTIATE_TEST_SUITE_P(Updates, HeldCallbackEndOfProcess, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& row) {
                             return row.param ? "Forced" : "Open";
                         });

// All but `spare` of the process's descriptors, for as long as it lives.
class TakenDescriptors {
public:
    explicit TakenDescriptors(int spare) {
        for (int descriptor; (descriptor = dup(STDERR_FILENO)) >= 0;) taken_.push_back(descriptor);
        for (; spare > 0 && !taken_.empty(); --spare) {
            close(taken_.back());
            taken_.pop_back();
        }
    }
    TakenDescriptors(const TakenDescriptors&) = delete;
    TakenDescriptors& operator=(const TakenDescriptors&) = delete;
    ~TakenDescriptors() {
        for (const int descriptor : taken_) close(descriptor);
    }

private:
    std::vector<int> taken_;
};

// A host that is short of descriptors forces updates of the device at this place, with one more spare each
// time, from 3, until one succeeds. Each must fail touching nothing, succeed, or fail after it asked the
// device into its bootloader: the exit status is 0 for the last, 1 for a success, 4 for an update that failed
// after it showed only what it waited for, and 5 when none succeeds with 63 spare.
int UpdateShortOfDescriptors(size_t place) {
    const LoadedLibrary library;
    std::vector<DaxDevice> found = Found(library);
    DaxHandle handle = 0;
    if (found.size() <= place || library.CALL(vyrdaxOpenDevice, &found[place], &handle, nullptr, 0,
                                              DAX_OPEN_NO_FIRMWARE_UPDATE, nullptr) != 1)
        return 2;
    library.CALL(vyrdaxSetReflashCallback, NoteProgress);
    // Few enough that the whole table is cheap to fill.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
    setrlimit(RLIMIT_NOFILE, &limit);
    for (int spare = 3; spare < 64; ++spare) {
        {
            const std::lock_guard lock(progress_mutex);
            ProgressTexts().clear();
        }
        const bool updated = [&] {
            const TakenDescriptors taken(spare);
            return library.CALL(vyrdaxForceFirmwareUpdate, handle) == 1;
        }();
        if (updated) return 1;
        const std::lock_guard lock(progress_mutex);
        if (std::ranges::any_of(ProgressTexts(),
                                [](const std::u16string& text) { return !text.starts_with(u"Waiting"); }))
            return 0;
        if (!ProgressTexts().empty()) return 4;
    }
    return 5;
}

// Such an update leaves the device where the next open, with descriptors back, brings it back and updates it.
TEST(DescriptorsShort, AnUpdateThatCannotBringTheDeviceBackLeavesItForTheNextOpen) {
#if defined(__SANITIZE_ADDRESS__)
    // Its checks open descriptors of their own, and report what they cannot check as a fault: the build's
    // list of tests leaves this one out there.
    GTEST_SKIP() << "the sanitizer's checks need descriptors";
#endif
    if (!UnderTheirSimulation(kLeftBehindDevices))
        GTEST_SKIP() << "needs vyrdax-sim --outdated with five Talmo3 devices";
    const uint32_t serial_number = SerialNumberAt(kEndingDevices);
    const std::vector<int> statuses = InProcesses({[] { return UpdateShortOfDescriptors(kEndingDevices); }});
    // Status 1 would be an update that succeeded before any failed with its device in its bootloader: the
    // case that this test is for was then never reached.
    ASSERT_THAT(statuses, testing::ElementsAre(0));

    ExpectBackCurrentAndEchoing(serial_number, 0);
}

}  // namespace
}  // namespace vyrdax::test
