// Host processes that update devices at once take turns on the machine. These run under the simulation that
// their own test entry sets up (tests/e2e/CMakeLists.txt): eight Talmo3 devices behind the bundle.
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <future>
#include <vector>

#include "tests/e2e/loaded_library.h"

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

// Opens the devices at these places of the search's list from a thread each, all at once; each must be
// current afterwards and echo. Each process searches before `go_on_together`, since a search sees nothing
// while an update flashes. The exit status of a child.
int OpenAtOnce(const std::vector<size_t>& places, uint32_t options, bool force,
               const std::function<void()>& go_on_together) {
    const LoadedLibrary library;
    std::vector<DaxDevice> found = Found(library);
    go_on_together();
    if (found.size() != kDevices) return 2;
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

// A body gets ready, then calls the function that it is given, which lets all the bodies go on at the same
// moment once each has called it or ended.
using Body = std::function<int(const std::function<void()>& go_on_together)>;

// Runs each body in a process of its own; their exit statuses.
std::vector<int> InProcesses(const std::vector<Body>& bodies) {
    int ready[2];
    int start[2];
    if (pipe(ready) != 0 || pipe(start) != 0) return {};
    std::vector<pid_t> children;
    for (const auto& body : bodies) {
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            close(start[1]);
            // A child is ready when it lets go of the write end of `ready`.
            const auto go_on_together = [&] {
                close(ready[1]);
                char none;
                if (read(start[0], &none, 1) != 0) _exit(3);
            };
            _exit(body(go_on_together));
        }
        children.push_back(child);
    }
    close(ready[1]);
    close(start[0]);
    char none;
    while (read(ready[0], &none, 1) > 0) {
    }
    close(ready[0]);
    close(start[1]);
    std::vector<int> statuses;
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return statuses;
}

bool UnderTheirSimulation() {
    const LoadedLibrary library;
    return Found(library).size() == kDevices;
}

TEST(Turns, OutdatedDevicesOpenedAtOnceByProcessesAreAllUpdatedAndOpen) {
    if (!UnderTheirSimulation()) GTEST_SKIP() << "needs vyrdax-sim --outdated with eight Talmo3 devices";
    std::vector<Body> bodies;
    for (size_t process = 0; process < kProcesses; ++process) {
        const size_t first = process * kDevices / kProcesses;
        bodies.push_back([first](const std::function<void()>& go_on_together) {
            return OpenAtOnce({first, first + 1}, 0, /*force=*/false, go_on_together);
        });
    }
    EXPECT_THAT(InProcesses(bodies), testing::Each(0));
}

TEST(Turns, ForcedUpdatesFromTwoProcessesAtOnceBothSucceed) {
    if (!UnderTheirSimulation()) GTEST_SKIP() << "needs vyrdax-sim --outdated with eight Talmo3 devices";
    const auto force = [](size_t place) {
        return [place](const std::function<void()>& go_on_together) {
            return OpenAtOnce({place}, DAX_OPEN_NO_FIRMWARE_UPDATE, /*force=*/true, go_on_together);
        };
    };
    EXPECT_THAT(InProcesses({force(0), force(1)}), testing::Each(0));
}

}  // namespace
}  // namespace vyrdax::test
