// A host that forks while its other threads are busy in the library: each child lets go of what it inherited
// and then finds, opens, uses and closes a device of its own as a new process would. Bounded in forks, and a
// child that does not end in time is killed and counted as hung.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "sim/topics/traffic.h"
#include "tests/api/api_fixture.h"
#include "tests/e2e/loaded_library.h"

namespace vyrdax::test {
namespace {

// The sanitizers' runtimes of this toolchain do not follow a process with threads into a fork: they take no
// lock of their own around it, so a child hangs in the runtime when one of the parent's threads held one of
// its locks at that moment. ASan's allocator does so about once in 120 forks here, and its leak check at a
// child's exit counts what only the parent's threads held; TSan's store of stacks, whose spin lock a child
// was seen waiting on for good, about once in 300. So the forks are tried in the plain build only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerFollowsForks = false;
#else
constexpr bool kSanitizerFollowsForks = true;
#endif

constexpr int kForks = 120;
constexpr int kMostFailures = 3;  // enough to see the fault; each hang costs its limit
constexpr auto kChildLimit = std::chrono::seconds(30);
// A search, and so an open, finds nothing while a flasher is registered, as the parent's updates do for a
// moment: the child tries again for this long, in real time, for the update that was under way at the fork.
constexpr auto kSearchLimit = std::chrono::seconds(15);
constexpr auto kBetweenUpdates = std::chrono::milliseconds(200);

// How a child ended: the first of its steps that failed, or none.
enum ChildEnd : int { Done, UsedInherited, NotFound, NotOpened, NoEcho, NotClosed, Hung, Crashed };

constexpr const char* kEndNames[] = {"done",
                                     "worked on an inherited handle",
                                     "found not all devices",
                                     "did not open",
                                     "got no echo",
                                     "did not close",
                                     "hung",
                                     "crashed"};

// An atomic flag in a page that stays shared with the children forked after it is made.
class SharedFlag {
    static_assert(std::atomic<bool>::is_always_lock_free, "a flag that two processes share takes no lock");

public:
    SharedFlag()
        : page_(mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                     -1, 0)) {
        if (page_ == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
        new (page_) std::atomic<bool>(false);
    }
    ~SharedFlag() { munmap(page_, sizeof(std::atomic<bool>)); }
    SharedFlag(const SharedFlag&) = delete;
    SharedFlag& operator=(const SharedFlag&) = delete;

    std::atomic<bool>* operator->() const { return static_cast<std::atomic<bool>*>(page_); }

private:
    void* page_;
};

class Forks : public ApiTest {
protected:
    void SetUp() override {
        if (!kSanitizerFollowsForks) GTEST_SKIP() << "the sanitizer's runtime does not survive a fork";
        ApiTest::SetUp();
        while (simulation.DeviceCount() < 3) simulation.Add({.model = "Talmo3"});
        for (size_t index = 0; index < simulation.DeviceCount(); ++index)
            records.push_back(simulation.Record(index));
        handle = Open(0, DAX_OPEN_NO_FIRMWARE_UPDATE);
    }

    // The parent's threads, each in one kind of call until the test ends.
    void StartBusyThreads(bool with_updates = true) {
        const auto loop = [&](auto call) {
            busy.emplace_back([call](const std::stop_token& stop) {
                while (!stop.stop_requested()) call();
            });
        };
        for (int finder = 0; finder < 2; ++finder) {
            loop([] {
                DaxDevice found[8];
                int32_t count = 8;
                vyrdaxFindDevices(found, &count, nullptr, 0, nullptr);
            });
        }
        loop([this] {
            const DaxMessage frame{.arbitrationId = 0x321};
            vyrdaxTxMessages(handle, &frame, DAX_NETWORK_HS_CAN, 1);
            vyrdaxWaitForRxMessagesWithTimeOut(handle, 5);
            std::vector<DaxMessage> batch(DAX_MAX_MESSAGES);
            int32_t count = 0;
            int32_t errors = 0;
            vyrdaxGetMessages(handle, batch.data(), &count, &errors);
        });
        loop([this] {
            int32_t error_index = 0;
            vyrdaxSetDeviceParameters(handle, "can1/Baudrate=8", &error_index, 0);
            char values[32];
            vyrdaxGetDeviceParameters(handle, "can1/Baudrate", values, sizeof values);
        });
        loop([this] {
            DaxDevice record = records[1];
            DaxHandle opened = 0;
            if (vyrdaxOpenDevice(&record, &opened, nullptr, 0, DAX_OPEN_NO_FIRMWARE_UPDATE, nullptr) != 1)
                return;
            other = opened;
            vyrdaxClosePort(opened, nullptr);
            vyrdaxFreeObject(opened);
        });
        // An update keeps every search from finding anything until it ends, so the updates leave a moment
        // between them, as a host's do, and start none while a child searches and opens, however long that
        // takes on a slow machine; a fork still meets one in its midst, which runs to its end.
        if (with_updates) {
            busy.emplace_back([this](const std::stop_token& stop) {
                std::mutex mutex;
                std::condition_variable_any stopped;
                while (!stop.stop_requested()) {
                    if (!child_searches->load()) vyrdaxForceFirmwareUpdate(handle);
                    std::unique_lock lock(mutex);
                    stopped.wait_for(lock, stop, kBetweenUpdates, [] { return false; });
                }
            });
        }
        patience = with_updates ? kSearchLimit : std::chrono::seconds(0);
    }

    // Finds the inherited handles refused, lets go of them and uses a device of its own, with real time for
    // its bounds.
    ChildEnd InChild() const {
        const DaxMessage frame{.arbitrationId = 0x456};
        if (vyrdaxTxMessages(handle, &frame, DAX_NETWORK_HS_CAN, 1) != 0) return UsedInherited;
        vyrdaxFreeObject(handle);
        vyrdaxFreeObject(other);

        child_searches->store(true);
        if (!Eventually([&] { return FindsEveryDevice(); }, patience)) return NotFound;
        DaxHandle own = 0;
        const auto open = [&] {
            DaxDevice record = records[2];
            return vyrdaxOpenDevice(&record, &own, nullptr, 0, DAX_OPEN_NO_FIRMWARE_UPDATE, nullptr) == 1;
        };
        if (!Eventually(open, patience)) return NotOpened;
        child_searches->store(false);
        if (!Echoes(own)) return NoEcho;
        int32_t errors = 0;
        if (vyrdaxClosePort(own, &errors) != 1) return NotClosed;
        vyrdaxFreeObject(own);
        return Done;
    }

    bool FindsEveryDevice() const {
        DaxDevice found[8];
        int32_t count = 8;
        if (vyrdaxFindDevices(found, &count, nullptr, 0, nullptr) != 1) return false;
        return std::ranges::all_of(records, [&](const DaxDevice& wanted) {
            return std::ranges::any_of(std::span(found, count), [&](const DaxDevice& record) {
                return record.serialNumber == wanted.serialNumber;
            });
        });
    }

    static bool Echoes(DaxHandle own) {
        const DaxMessage frame{.descriptionId = 99, .arbitrationId = 0x123};
        if (vyrdaxTxMessages(own, &frame, DAX_NETWORK_HS_CAN, 1) != 1) return false;
        return Eventually(
            [&] {
                std::vector<DaxMessage> batch(DAX_MAX_MESSAGES);
                int32_t count = 0;
                int32_t errors = 0;
                vyrdaxWaitForRxMessagesWithTimeOut(own, 100);
                vyrdaxGetMessages(own, batch.data(), &count, &errors);
                return std::ranges::any_of(
                    std::span(batch).first(std::max(count, 0)), [](const DaxMessage& record) {
                        return record.descriptionId == 99 && (record.status & DAX_STATUS_TRANSMITTED) != 0;
                    });
            },
            std::chrono::seconds(10));
    }

    // Forks a child that runs `in_child` and waits for its end.
    template <typename InChild>
    static ChildEnd Fork(InChild in_child) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) std::_Exit(in_child());
        int status = -1;
        if (!Eventually([&] { return waitpid(child, &status, WNOHANG) == child; }, kChildLimit)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return Hung;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) < Hung ? ChildEnd{WEXITSTATUS(status)} : Crashed;
    }

    // Forks a child that searches and opens under child_searches, and lets the updates go on once it ends.
    template <typename InChild>
    ChildEnd ForkSearcher(InChild in_child) {
        const ChildEnd end = Fork(in_child);
        child_searches->store(false);  // where the child ended before it could say so
        return end;
    }

    // Forks kForks children, or until kMostFailures have failed, and tells how they ended.
    std::map<ChildEnd, int> ForkChildren() {
        std::map<ChildEnd, int> ends;
        for (int round = 0; round < kForks && ends[Done] + kMostFailures > round; ++round) {
            ++ends[ForkSearcher([&] { return InChild(); })];
        }
        return ends;
    }

    static std::string Summary(const std::map<ChildEnd, int>& ends) {
        std::string summary;
        for (const auto& [end, count] : ends)
            summary += std::string(kEndNames[end]) + ": " + std::to_string(count) + "\n";
        return summary;
    }

    // Set by a child while it searches and opens; the parent starts no update meanwhile.
    SharedFlag child_searches;
    std::vector<DaxDevice> records;
    DaxHandle handle = 0;
    std::atomic<DaxHandle> other = 0;
    // How long a child tries again to find and to open: without updates its first try must do.
    std::chrono::seconds patience{};
    std::vector<std::jthread> busy;  // the last member, so that its threads end first
};

// Updates of the parent's device keep every search from finding anything for a moment, so here a child
// tries again for a while.
TEST_F(Forks, EveryChildFindsOpensUsesAndClosesADeviceWhateverThreadsOfTheParentDo) {
    StartBusyThreads();
    const auto ends = ForkChildren();
    EXPECT_EQ(ends.at(Done), kForks) << Summary(ends);
}

// Without them a child's first search must find every device: the parent's searches go on beside it, and
// their answers are theirs alone.
TEST_F(Forks, AChildsFirstSearchFindsEveryDeviceBesideTheParentsSearches) {
    StartBusyThreads(false);
    const auto ends = ForkChildren();
    EXPECT_EQ(ends.at(Done), kForks) << Summary(ends);
}

// A host may fork from inside a callback of the library, here the progress callback of an update, while its
// other threads go on: the fork waits for no lock that the calling thread holds. The child ends inside the
// callback, as handle.h asks.
TEST_F(Forks, AForkFromInsideAProgressCallbackWaitsForNothingThatTheCallingThreadHolds) {
    static constexpr int kCallbackForks = 20;
    static std::atomic<int> forked = 0;
    static std::atomic<int> ended = 0;
    static std::atomic<int> done = 0;
    forked = ended = done = 0;
    vyrdaxSetReflashCallback([](const DaxChar16*, int32_t) {
        if (forked >= kCallbackForks) return;
        ++forked;
        const ChildEnd end = Fork([] {
            DaxDevice found[8];
            int32_t count = 8;
            vyrdaxFindDevices(found, &count, nullptr, 0, nullptr);
            return Done;
        });
        ++ended;
        if (end == Done) ++done;
    });
    StartBusyThreads();
    EXPECT_TRUE(Eventually([] { return ended >= kCallbackForks; }, std::chrono::seconds(120)));
    vyrdaxSetReflashCallback(nullptr);
    EXPECT_EQ(done, kCallbackForks);
}

// The unloading of the shared library, which a child's exit runs, closes the devices that the child opened
// and leaves the inherited ones to the parent. The shared library is a second copy of the library here,
// loaded as a host loads it, beside the linked one that serves the parent's other threads.
TEST_F(Forks, AChildThatExitsClosesTheDeviceThatItOpenedAndLeavesTheInheritedOnes) {
    const LoadedLibrary shared;
    const auto open = [&](size_t index) {
        DaxDevice found[8];
        int32_t count = 8;
        DaxHandle opened = 0;
        shared.CALL(vyrdaxFindDevices, found, &count, nullptr, 0, nullptr);
        for (DaxDevice& record : std::span(found, std::max(count, 0))) {
            if (record.serialNumber != records[index].serialNumber) continue;
            shared.CALL(vyrdaxOpenDevice, &record, &opened, nullptr, 0, DAX_OPEN_NO_FIRMWARE_UPDATE, nullptr);
        }
        return opened;
    };
    const auto echoes = [&](DaxHandle opened) {
        const DaxMessage frame{.arbitrationId = 0x123};
        return shared.CALL(vyrdaxTxMessages, opened, &frame, DAX_NETWORK_HS_CAN, 1) == 1 &&
               shared.CALL(vyrdaxWaitForRxMessagesWithTimeOut, opened, 30'000) == 1;
    };
    const DaxHandle inherited = open(1);
    ASSERT_TRUE(echoes(inherited));
    StartBusyThreads();
    for (int round = 0; round < 5; ++round) {
        const auto in_child = [&] {
            DaxHandle own = 0;
            child_searches->store(true);
            if (!Eventually([&] { return (own = open(2)) != 0; }, kSearchLimit)) return NotOpened;
            child_searches->store(false);
            std::exit(echoes(own) ? Done : NoEcho);
        };
        EXPECT_EQ(ForkSearcher(in_child), Done);
        EXPECT_TRUE(Eventually([&] { return !simulation[2].Get<sim::Traffic>()->IsOn(); }))
            << "the child's device was left open";
        EXPECT_TRUE(echoes(inherited));
    }
}

}  // namespace
}  // namespace vyrdax::test
