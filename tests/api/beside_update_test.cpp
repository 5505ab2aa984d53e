// A second handle on a device that another handle updates, in this process and in another: it neither opens
// the device on its way into its bootloader nor carries on, deaf, after the device has restarted. And the
// updates of other devices, which take their turns on the machine.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "api/handle_registry.h"
#include "bootloaders/zeb/zeb_protocol.h"
#include "catalogue/device_records.h"
#include "driver/dravik.h"
#include "firmware/display/update_dialog_box.h"
#include "platform/options/options.h"
#include "platform/os/paths.h"
#include "sim/application.h"
#include "sim/bootloader/faults.h"
#include "sim/bootloader/flash.h"
#include "sim/environment.h"
#include "tests/api/update_fixture.h"
#include "tests/support/named_object_files.h"
#include "tests/support/other_process.h"
#include "tests/support/test_paths.h"
#include "transports/flasher_finder_mutex.h"
#include "transports/update_line.h"

namespace vyrdax::test {
namespace {

// Tells the test when a thread of its choice first sleeps, as an open does while it waits for an update. It
// lives as long as the program, since the threads of the library may still be in a call of it when it is
// put out of force.
class SleepWatch final : public Clock {
public:
    static SleepWatch& Get() {
        static SleepWatch watch;
        return watch;
    }

    // Puts the watch over the clock in force until Stop.
    void Start(std::function<void()> on_first_sleep) {
        on_first_sleep_ = std::move(on_first_sleep);
        watched_ = std::thread::id();
        slept_ = false;
        longest_ = Duration();
        inner_ = ReplaceClock(this);
    }
    void Stop() { ReplaceClock(inner_); }
    void WatchThisThread() { watched_ = std::this_thread::get_id(); }
    // The longest sleep that the watched thread has asked for since Start.
    Duration Longest() const { return longest_; }

    TimePoint Now() override { return Inner().Now(); }
    Duration Limit(Duration timeout) override { return Inner().Limit(timeout); }
    void Sleep(Duration duration) override {
        if (std::this_thread::get_id() == watched_.load()) {
            longest_ = std::max<Duration>(longest_, duration);
            if (!slept_.exchange(true) && on_first_sleep_) on_first_sleep_();
        }
        Inner().Sleep(duration);
    }

private:
    Clock& Inner() {
        static Clock real;
        return inner_ ? *inner_.load() : real;
    }

    std::function<void()> on_first_sleep_;
    std::atomic<std::thread::id> watched_;
    std::atomic<bool> slept_ = false;
    std::atomic<Duration> longest_{};
    std::atomic<Clock*> inner_ = nullptr;
};

std::vector<DaxDevice> Found() {
    std::array<DaxDevice, DAX_MAX_DEVICES> records{};
    int32_t count = DAX_MAX_DEVICES;
    if (vyrdaxFindDevices(records.data(), &count, nullptr, 0, nullptr) != 1) count = 0;
    return {records.begin(), records.begin() + count};
}

size_t CountFound() {
    return Found().size();
}

// Whether a record that the handle transmits comes back from the device, within the time-outs of a test.
bool Echoes(DaxHandle handle) {
    const DaxMessage frame{.arbitrationId = 0x2A5};
    if (vyrdaxTxMessages(handle, &frame, DAX_NETWORK_HS_CAN, 1) != 1) return false;
    std::vector<DaxMessage> batch(DAX_MAX_MESSAGES);
    return Eventually(
        [&] {
            int32_t count = 0;
            int32_t errors = 0;
            vyrdaxGetMessages(handle, batch.data(), &count, &errors);
            return std::any_of(batch.begin(), batch.begin() + count, [](const DaxMessage& message) {
                return message.arbitrationId == 0x2A5 && message.status & DAX_STATUS_TRANSMITTED;
            });
        },
        10s);
}

// Whether the handle reports its device lost, as one must that a restart has left without traffic.
bool ReportsLoss(DaxHandle handle) {
    if (!Eventually([&] { return vyrdaxWaitForRxMessagesWithTimeOut(handle, 0) == -1; }, 10s)) return false;
    const DaxMessage frame{};
    return vyrdaxTxMessages(handle, &frame, DAX_NETWORK_HS_CAN, 1) == 0 &&
           LastError(handle) == Error::DeviceNotResponding;
}

// The first handle's update, stopped at its first progress, where the device has been asked into its
// bootloader; with `close`, the update is told there that its handle closes.
class HeldUpdate {
public:
    HeldUpdate(DaxHandle handle, bool close) {
        OnProgress([this, handle, close] {
            if (close) vyrdaxClosePort(handle, nullptr);
            hold_.Pass();
        });
        result_ = std::async(std::launch::async, vyrdaxForceFirmwareUpdate, handle);
        hold_.AwaitHeld();
    }

    int End() {
        hold_.LetGo();
        return result_.get();
    }

private:
    FirstPassHold hold_;
    std::future<int> result_;
};

std::string CaseName(const testing::TestParamInfo<bool>& row) {
    return row.param ? "FirstClosed" : "FirstOpen";
}

class BesideAnUpdate : public UpdateTest, public testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Update, BesideAnUpdate, testing::Bool(), CaseName);

// A search finds nothing while the update runs, and an open waits for it to end.
TEST_P(BesideAnUpdate, AnOpenWaitsForTheUpdateToEnd) {
    const bool close = GetParam();
    DaxDevice record = simulation.Record();
    const DaxHandle first = OpenWithoutUpdate(simulation[0]);
    HeldUpdate update(first, close);
    EXPECT_EQ(CountFound(), 0u);

    // Set once the open waits, or has ended without.
    std::atomic<bool> waited = false;
    SleepWatch::Get().Start([&] { waited = true; });
    DaxHandle second = 0;
    auto open = std::async(std::launch::async, [&] {
        SleepWatch::Get().WatchThisThread();
        const int result = vyrdaxOpenDevice(&record, &second, nullptr, 0, 0, nullptr);
        waited = true;
        return result;
    });
    EXPECT_TRUE(Eventually([&] { return waited.load(); }));
    EXPECT_EQ(update.End(), 1);
    EXPECT_EQ(open.get(), 1);
    SleepWatch::Get().Stop();

    EXPECT_TRUE(Echoes(second));
    EXPECT_EQ(vyrdaxEnableNetworkCom(first, 1), close ? 0 : 1);
}

// A free of another handle on the device, from a progress callback of the update that has it in its
// bootloader, asks it for no farewell, which a bootloader would not answer: it returns without waiting the
// second that a farewell's answer is given, and the update succeeds.
TEST_F(UpdateTest, AFreeBesideAFlashFromItsCallbackAsksTheBootloaderNothing) {
    sim::Device& device = simulation.Add({.model = "ZebVenn2"});
    const DaxHandle first = OpenWithoutUpdate(device);
    static DaxHandle second = 0;
    second = TryOpen(device, DAX_OPEN_NO_FIRMWARE_UPDATE);
    ASSERT_NE(second, 0u);
    static std::optional<std::chrono::steady_clock::duration> took;
    took.reset();
    // Once the image is being sent, which the bootloader receives.
    vyrdaxSetReflashCallback([](const DaxChar16*, int32_t percent) {
        if (took || percent <= 0) return;
        const auto started = std::chrono::steady_clock::now();
        vyrdaxFreeObject(second);
        took = std::chrono::steady_clock::now() - started;
    });
    EXPECT_EQ(vyrdaxForceFirmwareUpdate(first), 1);
    ASSERT_TRUE(took);
    EXPECT_LT(*took, 1s);
    EXPECT_FALSE(FindDaxObject(second));
    EXPECT_TRUE(Echoes(first));
}

TEST_F(UpdateTest, AHandleOpenBeforeItReportsTheRestartThatItsUpdateLeftWithoutTraffic) {
    WriteOptionValue("DisconnectTimeout", "600");
    const DaxHandle first = OpenWithoutUpdate(simulation[0]);
    const DaxHandle second = Open();
    ASSERT_TRUE(Echoes(second));
    EXPECT_EQ(HeldUpdate(first, /*close=*/true).End(), 1);
    EXPECT_TRUE(ReportsLoss(second));
}

constexpr std::string_view kWaitText = "Waiting for another update to end...";

// What the updates of several threads report, by the index that each thread gives itself. In force until the
// next test.
class ThreadProgress {
public:
    // `on_first` runs on an update's thread at its first report.
    explicit ThreadProgress(std::function<void(int)> on_first = nullptr) : on_first_(std::move(on_first)) {
        the_progress = this;
        vyrdaxSetReflashCallback(
            [](const DaxChar16* text, int32_t) { the_progress->Note(WStringToUtf8(text)); });
    }
    static void SetIndex(int index) { t_index = index; }

    bool AwaitWaiting(int index) const {
        return Eventually([&] {
            const std::lock_guard lock(mutex_);
            return std::ranges::count(texts_, std::pair(index, std::string(kWaitText))) != 0;
        });
    }
    // How often the update of this index was told the text.
    size_t Told(int index, const std::string& text) const {
        const std::lock_guard lock(mutex_);
        return std::ranges::count(texts_, std::pair(index, text));
    }
    // The indices in the order in which their updates first reported anything but a wait.
    std::vector<int> RunOrder() const {
        const std::lock_guard lock(mutex_);
        std::vector<int> order;
        for (const auto& [index, text] : texts_) {
            if (text != kWaitText && std::ranges::count(order, index) == 0) order.push_back(index);
        }
        return order;
    }

private:
    void Note(std::string text) {
        const int index = t_index;
        bool first = false;
        {
            const std::lock_guard lock(mutex_);
            first = std::ranges::none_of(texts_, [&](const auto& each) { return each.first == index; });
            texts_.emplace_back(index, std::move(text));
        }
        if (first && on_first_) on_first_(index);
    }

    static inline thread_local int t_index = -1;
    static inline ThreadProgress* the_progress = nullptr;
    std::function<void(int)> on_first_;
    mutable std::mutex mutex_;
    std::vector<std::pair<int, std::string>> texts_;
};

class Turns : public UpdateTest {
protected:
    // An update may wait for several before it: the bound for each must not run out on a loaded machine.
    Turns() {
        clock.SetShortestTimeout(1500ms);
        clock.SetPatience(60s);
    }

    std::vector<sim::Device*> AddOutOfDateDevices(size_t count, const std::string& model = "Talmo3") {
        std::vector<sim::Device*> devices;
        for (size_t i = 0; i < count; ++i) devices.push_back(&AddOutOfDate(model));
        return devices;
    }
};

TEST_F(Turns, OutdatedDevicesOpenedAtOnceAreAllUpdatedInTurnAndOpen) {
    const auto devices = AddOutOfDateDevices(8);
    std::vector<DaxDevice> records;
    for (const sim::Device* device : devices) records.push_back(RecordOf(*device));
    std::vector<std::future<DaxHandle>> opens;
    for (const DaxDevice& record : records)
        opens.push_back(std::async(std::launch::async, [record] { return TryOpen(record); }));
    for (size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(i);
        const DaxHandle handle = opens[i].get();
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(vyrdaxFirmwareUpdateRequired(handle), 0);
        EXPECT_EQ(devices[i]->Get<sim::Flash>()->EraseCount(chip::kTalmo3Zchip), 1u);
        EXPECT_TRUE(Echoes(handle));
    }
}

// Forced updates of `handles`, each on a thread of its own that reports with its index; the first is held at
// its first report until the test lets it go.
struct HeldFirstUpdates {
    explicit HeldFirstUpdates(const std::vector<DaxHandle>& of) : handles(of) {}
    void Force(int index) {
        updates.push_back(std::async(std::launch::async, [this, index] {
            ThreadProgress::SetIndex(index);
            return vyrdaxForceFirmwareUpdate(handles[index]);
        }));
    }

    const std::vector<DaxHandle>& handles;
    FirstPassHold hold;
    const ThreadProgress texts{[this](int index) {
        if (index == 0) hold.Pass();
    }};
    std::vector<std::future<int>> updates;
};

// Each waits while the one before flashes, and they run in the order in which they were asked for.
TEST_F(Turns, ForcedUpdatesOfOtherDevicesWaitAndRunInTheOrderAsked) {
    const auto devices = AddOutOfDateDevices(5);
    std::vector<DaxHandle> handles;
    for (sim::Device* device : devices) handles.push_back(OpenWithoutUpdate(*device));
    // One that its host has closed: its open waits for its turn too.
    ASSERT_EQ(vyrdaxClosePort(handles[2], nullptr), 1);
    HeldFirstUpdates run(handles);
    run.Force(0);
    run.hold.AwaitHeld();
    bool each_waited = true;
    for (int index = 1; index < 5 && each_waited; ++index) {
        run.Force(index);
        each_waited = run.texts.AwaitWaiting(index);
    }
    run.hold.LetGo();
    EXPECT_TRUE(each_waited);
    for (auto& update : run.updates) EXPECT_EQ(update.get(), 1);
    EXPECT_EQ(run.texts.RunOrder(), (std::vector{0, 1, 2, 3, 4}));
}

// While the first of three updates flashes, every file of the named-object folder is removed, and the line's
// block is written anew with counters that say that nobody is ahead. The two later updates still wait, none
// flashes beside the first, and all three succeed in the order asked.
TEST_F(Turns, NothingDoneInTheFolderLetsTwoUpdatesFlashAtOnce) {
    const auto devices = AddOutOfDateDevices(3);
    std::vector<DaxHandle> handles;
    for (sim::Device* device : devices) handles.push_back(OpenWithoutUpdate(*device));
    HeldFirstUpdates run(handles);
    run.Force(0);
    run.hold.AwaitHeld();
    RemoveNamedObjectFiles();
    struct {
        uint64_t next = 7;
        uint64_t first = 7;
        std::array<uint64_t, UpdateLinePlace::kMostPlaces / 64> passed{};  // no number passed over
    } const lying;
    SharedMemoryBlock line;
    ASSERT_TRUE(line.Create("flasherFinderSharedMem.vyr.line", sizeof lying));
    ASSERT_TRUE(line.Write(BytesOf(lying), kForever));
    run.Force(1);
    EXPECT_TRUE(run.texts.AwaitWaiting(1));
    run.Force(2);
    EXPECT_TRUE(run.texts.AwaitWaiting(2));
    EXPECT_EQ(run.texts.RunOrder(), std::vector{0});
    run.hold.LetGo();
    for (auto& update : run.updates) EXPECT_EQ(update.get(), 1);
    EXPECT_EQ(run.texts.RunOrder(), (std::vector{0, 1, 2}));
    for (const DaxHandle handle : handles) vyrdaxFreeObject(handle);
}

// The line gives only the order. An update whose turn has come, as when the line's counters lie or another
// update was left out of the line, waits at the flasher lock for whoever holds it, and then flashes: it
// never fails for meeting another update, and never flashes beside it.
TEST_F(Turns, AnUpdateWhoseTurnHasComeWaitsAtTheFlasherLock) {
    sim::Device& device = AddOutOfDate("Mendo2");
    const DaxHandle handle = OpenWithoutUpdate(device);
    FlasherFinderMutex_Flasher outside;  // an update that the line does not know of
    ASSERT_TRUE(outside.Lock());
    const ThreadProgress texts;
    auto update = std::async(std::launch::async, [&] {
        ThreadProgress::SetIndex(1);
        return vyrdaxForceFirmwareUpdate(handle);
    });
    EXPECT_TRUE(texts.AwaitWaiting(1));
    EXPECT_EQ(texts.RunOrder(), std::vector<int>{});
    outside.Unlock();
    EXPECT_EQ(update.get(), 1);
    EXPECT_EQ(texts.RunOrder(), std::vector<int>{1});
    vyrdaxFreeObject(handle);
}

// An update that waits in the line and then, its turn come, at the flashers' hold is told that it waits once.
TEST_F(Turns, AnUpdateThatWaitsInTheLineAndThenAtTheFlasherLockIsToldSoOnce) {
    const DaxHandle handle = OpenWithoutUpdate(AddOutOfDate("Talmo3"));
    UpdateLinePlace ahead;
    ASSERT_EQ(ahead.AwaitTurn({}), UpdateLinePlace::Result::Turn);
    FlasherFinderMutex_Flasher outside;  // an update that the line does not know of
    ASSERT_TRUE(outside.Lock());
    const ThreadProgress texts;
    SleepWatch::Get().Start(nullptr);
    auto update = std::async(std::launch::async, [&] {
        SleepWatch::Get().WatchThisThread();
        ThreadProgress::SetIndex(1);
        return vyrdaxForceFirmwareUpdate(handle);
    });
    ASSERT_TRUE(texts.AwaitWaiting(1));
    // The line looks every 50 ms, and the flashers' hold is tried every 100 ms, after the first try.
    EXPECT_LT(SleepWatch::Get().Longest(), 100ms);
    ahead.Leave();
    EXPECT_TRUE(Eventually([] { return SleepWatch::Get().Longest() >= 100ms; }));
    outside.Unlock();
    EXPECT_EQ(update.get(), 1);
    SleepWatch::Get().Stop();
    EXPECT_EQ(texts.Told(1, std::string(kWaitText)), 1u);
    EXPECT_EQ(texts.RunOrder(), std::vector<int>{1});
    vyrdaxFreeObject(handle);
}

// A device that its host had closed is closed again after the update fails, whatever the step.
TEST_F(Turns, AnUpdateThatOpenedAClosedDeviceClosesItAgainWhenItFails) {
    enum class Step { Refused, ClosedWhileWaiting, ImageCheck, NoBootloader };
    const struct {
        const char* name;
        Step step;
        std::string model;
    } rows[] = {
        {"closed while a search that stays keeps the flasher lock", Step::Refused, "Mendo2"},
        {"closed while it waits for its turn", Step::ClosedWhileWaiting, "Mendo2"},
        {"an image that fails its check", Step::ImageCheck, "ZebVenn2"},
        {"a device that does not enter its bootloader", Step::NoBootloader, "ZebVenn2"},
    };
    clock.SetPatience(2s);
    for (const auto& [name, step, model] : rows) {
        SCOPED_TRACE(name);
        sim::Device& device = AddOutOfDate(model);
        const DaxHandle handle = OpenWithoutUpdate(device);
        ASSERT_EQ(vyrdaxClosePort(handle, nullptr), 1);
        ASSERT_TRUE(Eventually([&] { return device.LinkCount() == 0; }));

        FlasherFinderMutex_Finder search;
        UpdateLinePlace ahead;
        if (step == Step::Refused) {
            ASSERT_TRUE(search.Lock());
        }
        if (step == Step::ClosedWhileWaiting) {
            ASSERT_EQ(ahead.AwaitTurn({}), UpdateLinePlace::Result::Turn);
        }
        if (step == Step::ImageCheck) {
            device.Get<sim::BootFaults>()->Inject(
                sim::FaultPlan{.fault = sim::Fault::Malform,
                               .chip = chip::kVenn2Zchip,
                               .command = static_cast<uint32_t>(zeb::Code::CheckVersion)});
        }
        if (step == Step::NoBootloader) {
            device.Get<sim::Application>()->On(
                Command::EnterBootloader, [](const sim::Request& request) { request.from.device->Vanish(); });
        }
        const ThreadProgress texts;
        auto update = std::async(std::launch::async, [&] {
            ThreadProgress::SetIndex(1);
            const int result = vyrdaxForceFirmwareUpdate(handle);
            return std::pair(result, LastError(handle));
        });
        if (step == Step::ClosedWhileWaiting || step == Step::Refused) {
            ASSERT_TRUE(texts.AwaitWaiting(1));
            auto close = std::async(std::launch::async, vyrdaxClosePort, handle, nullptr);
            // At once, while the update ahead still holds the machine.
            EXPECT_EQ(update.wait_for(20s), std::future_status::ready);
            close.get();
        }
        const auto [result, error] = update.get();
        ahead.Leave();
        search.Unlock();

        EXPECT_EQ(result, 0);
        EXPECT_NE(error, std::nullopt);
        if (step != Step::NoBootloader) {
            EXPECT_EQ(error, Error::BootloaderFailure);
        }
        EXPECT_EQ(vyrdaxEnableNetworkCom(handle, 1), 0);
        EXPECT_TRUE(Eventually([&] { return device.LinkCount() == 0; }));
        vyrdaxFreeObject(handle);
    }
}

// A close or a free ends an update's wait for its turn at once, with or without a progress callback: the
// library's own display, which shows the wait without one, keeps none of the pauses between an update's steps
// there. With a callback, the wait is told in one call, with the busy percentage.
TEST_F(Turns, AWaitForItsTurnEndsAtOnceWhenItsHandleIsClosedOrFreed) {
    const struct {
        const char* name;
        bool callback;
        bool free;
    } rows[] = {
        {"closed, with a callback", true, false},
        {"closed, with the library's display", false, false},
        {"freed, with the library's display", false, true},
    };
    const std::filesystem::path log = LogToFile();
    static std::mutex mutex;
    static std::vector<std::pair<std::string, int32_t>> told;
    for (const auto& [name, callback, free] : rows) {
        SCOPED_TRACE(name);
        told.clear();
        const DaxReflashCallback note = [](const DaxChar16* text, int32_t percent) {
            const std::lock_guard lock(mutex);
            told.emplace_back(WStringToUtf8(text), percent);
        };
        vyrdaxSetReflashCallback(callback ? note : nullptr);
        const DaxHandle handle = OpenWithoutUpdate(AddOutOfDate("Talmo3"));
        UpdateLinePlace ahead;
        ASSERT_EQ(ahead.AwaitTurn({}), UpdateLinePlace::Result::Turn);
        WriteFile(log, "");

        SleepWatch::Get().Start(nullptr);
        auto update = std::async(std::launch::async, [&] {
            SleepWatch::Get().WatchThisThread();
            const int result = vyrdaxForceFirmwareUpdate(handle);
            return std::pair(result, LastError(handle));
        });
        ASSERT_TRUE(Eventually([&] {
            const std::lock_guard lock(mutex);
            return ReadFile(log).find(kWaitText) != std::string::npos ||
                   std::ranges::count(told, kWaitText, &std::pair<std::string, int32_t>::first) != 0;
        }));
        auto ending = std::async(std::launch::async, [&] {
            if (free) return vyrdaxFreeObject(handle);
            vyrdaxClosePort(handle, nullptr);
        });
        // Ready while the update ahead still holds the machine.
        EXPECT_EQ(update.wait_for(20s), std::future_status::ready);
        ending.get();
        const auto [result, error] = update.get();
        SleepWatch::Get().Stop();
        ahead.Leave();

        EXPECT_EQ(result, 0);
        // A freed handle has no last error to read.
        EXPECT_EQ(error, free ? std::nullopt : std::optional(Error::BootloaderFailure));
        EXPECT_LT(SleepWatch::Get().Longest(), 300ms);
        if (callback) {
            EXPECT_THAT(told, testing::ElementsAre(std::pair(std::string(kWaitText), kProgressBusy)));
        } else {
            // Nothing flashes while it waits.
            EXPECT_THAT(ReadFile(log), testing::Not(testing::HasSubstr("DO NOT DISCONNECT")));
        }
        if (!free) vyrdaxFreeObject(handle);
    }
    vyrdaxSetReflashCallback(nullptr);
    LogToFile(false);
}

// An update of another handle asked for from a progress callback of an update, while that update waits for
// an open's search or another update, in the line or without it, or flashes: it fails at once, and flashes
// nothing out of turn.
TEST_F(Turns, AnUpdateFromACallbackOfAnotherUpdateNeverFlashesBesideIt) {
    enum class From { WaitBehindASearch, WaitBehindAnUpdate, WaitWithoutTheLine, Flashing };
    const struct {
        const char* name;
        From from;
    } rows[] = {
        {"waiting behind an open's search", From::WaitBehindASearch},
        {"waiting behind another update", From::WaitBehindAnUpdate},
        {"waiting for the flasher lock without the line", From::WaitWithoutTheLine},
        {"flashing", From::Flashing},
    };
    const std::string line_block = os::NamedObjectFolder() + "/vyrdax.flasherFinderSharedMem.vyr.line";
    for (const auto& [name, from] : rows) {
        SCOPED_TRACE(name);
        const auto devices = AddOutOfDateDevices(2);
        const DaxHandle outer = OpenWithoutUpdate(*devices[0]);
        const DaxHandle nested = OpenWithoutUpdate(*devices[1]);
        std::optional<UpdateLinePlace> head;
        std::optional<FlasherFinderMutex_Flasher> flashing_ahead;
        if (from == From::WaitBehindASearch || from == From::WaitBehindAnUpdate) {
            head.emplace(from == From::WaitBehindASearch ? UpdateLinePlace::Kind::Search
                                                         : UpdateLinePlace::Kind::Update);
            ASSERT_EQ(head->AwaitTurn({}), UpdateLinePlace::Result::Turn);
        }
        if (from == From::WaitWithoutTheLine) {
            std::filesystem::create_symlink("/nowhere", line_block);
            ASSERT_TRUE(flashing_ahead.emplace().Lock());
        }
        std::promise<std::pair<int, std::optional<Error>>> nested_update;
        const ThreadProgress texts([&](int) {
            const int result = vyrdaxForceFirmwareUpdate(nested);
            nested_update.set_value({result, LastError(nested)});
        });
        auto update = std::async(std::launch::async, [&] {
            ThreadProgress::SetIndex(0);
            return vyrdaxForceFirmwareUpdate(outer);
        });
        const auto [result, error] = nested_update.get_future().get();
        head.reset();
        flashing_ahead.reset();
        EXPECT_EQ(update.get(), 1);
        std::filesystem::remove(line_block);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(error, Error::BootloaderFailure);
        EXPECT_EQ(devices[1]->Get<sim::Flash>()->EraseCount(chip::kTalmo3Zchip), 0u);
        vyrdaxFreeObject(outer);
        vyrdaxFreeObject(nested);
    }
}

// Each call that would open a device or update one, from a progress callback of an update that waits for its
// turn, in the line or without it, or flashes: it fails at once and touches nothing, also while another
// update of the handle that it names waits behind the one that called it. The opens are given a variable that
// names that other handle, which stays as it was. A close or a free of that handle from there ends the other
// update's wait and returns.
TEST_F(Turns, AnOpenOrAnUpdateFromACallbackOfAnUpdateFailsAtOnceAndTouchesNothing) {
    enum class From { WaitInTheLine, WaitWithoutTheLine, Flashing };
    enum class Call { OpenCurrent, OpenOutOfDate, FlashFiles, ForceOther, ForceOwn, CloseOther, FreeOther };
    const std::string line_block = os::NamedObjectFolder() + "/vyrdax.flasherFinderSharedMem.vyr.line";
    const auto devices = AddOutOfDateDevices(3);
    sim::Device& current = simulation.Add({.model = "Talmo3"});
    const auto erased = [&] {
        std::vector<size_t> counts;
        for (sim::Device* device : devices)
            counts.push_back(device->Get<sim::Flash>()->EraseCount(chip::kTalmo3Zchip));
        return counts;
    };
    for (const From from : {From::WaitInTheLine, From::WaitWithoutTheLine, From::Flashing}) {
        for (const Call call : {Call::OpenCurrent, Call::OpenOutOfDate, Call::FlashFiles, Call::ForceOther,
                                Call::ForceOwn, Call::CloseOther, Call::FreeOther}) {
            for (const bool another_waits : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "from " << static_cast<int>(from) << ", call " << static_cast<int>(call)
                             << ", another waits " << another_waits);
                const std::vector<size_t> erased_before = erased();
                const size_t links_before = current.LinkCount();
                const DaxHandle outer = OpenWithoutUpdate(*devices[0]);
                const DaxHandle other = OpenWithoutUpdate(*devices[1]);
                const DaxHandle target = call == Call::ForceOwn ? outer : other;
                // Before anything holds the machine, when no search would find the device.
                DaxDevice record = RecordOf(call == Call::OpenCurrent ? current : *devices[2]);
                std::optional<UpdateLinePlace> head;
                std::optional<FlasherFinderMutex_Flasher> flashing_ahead;
                if (from == From::WaitInTheLine) {
                    ASSERT_EQ(head.emplace().AwaitTurn({}), UpdateLinePlace::Result::Turn);
                }
                if (from == From::WaitWithoutTheLine) {
                    std::filesystem::create_symlink("/nowhere", line_block);
                    ASSERT_TRUE(flashing_ahead.emplace().Lock());
                }

                std::promise<void> reached;
                std::promise<void> set_up;
                const std::shared_future<void> ready = set_up.get_future().share();
                std::promise<std::pair<int, std::optional<Error>>> nested;
                DaxHandle variable = other;
                const ThreadProgress texts([&](int index) {
                    if (index != 0) return;
                    reached.set_value();
                    ready.wait();
                    int result = 0;
                    std::optional<Error> error;
                    switch (call) {
                        case Call::OpenCurrent:
                        case Call::OpenOutOfDate:
                            result = vyrdaxOpenDevice(&record, &variable, nullptr, 0, 0, nullptr);
                            break;
                        case Call::FlashFiles: {
                            const DaxDeviceShort record_short = ShortenRecord(record);
                            result =
                                FlashDevice2(DAX_FLASH_GUARD, &record_short, nullptr, 0, 0, 0, 0, nullptr);
                            break;
                        }
                        case Call::ForceOther:
                        case Call::ForceOwn:
                            result = vyrdaxForceFirmwareUpdate(target);
                            error = LastError(target);
                            break;
                        case Call::CloseOther:
                            result = vyrdaxClosePort(other, nullptr);
                            break;
                        case Call::FreeOther:
                            vyrdaxFreeObject(other);
                            result = 1;
                            break;
                    }
                    nested.set_value({result, error});
                });
                auto update = std::async(std::launch::async, [&] {
                    ThreadProgress::SetIndex(0);
                    return vyrdaxForceFirmwareUpdate(outer);
                });
                // The update that calls waits, or flashes, from here on.
                EXPECT_EQ(reached.get_future().wait_for(20s), std::future_status::ready);
                std::future<int> waiting;
                if (another_waits) {
                    waiting = std::async(std::launch::async, [&] {
                        ThreadProgress::SetIndex(1);
                        return vyrdaxForceFirmwareUpdate(target);
                    });
                    const auto object = FindDaxObject(target);
                    EXPECT_TRUE(call == Call::ForceOwn ? Eventually([&] {
                        return object->SettingsDriver()->Updater().WaitingUpdates() == 1;
                    })
                                                       : texts.AwaitWaiting(1));
                }
                set_up.set_value();
                auto answer = nested.get_future();
                const bool answered = answer.wait_for(20s) == std::future_status::ready;
                EXPECT_TRUE(answered) << "the call waited";
                // What the update that called it waits for goes, and the other update is ended by a close.
                head.reset();
                flashing_ahead.reset();
                if (another_waits && call != Call::ForceOwn) vyrdaxClosePort(other, nullptr);
                if (!answered && call == Call::ForceOwn) vyrdaxClosePort(outer, nullptr);
                const auto [result, error] = answered || answer.wait_for(20s) == std::future_status::ready
                                                 ? answer.get()
                                                 : std::pair(-1, std::optional<Error>());
                EXPECT_EQ(update.get(), 1);
                if (waiting.valid()) {
                    EXPECT_EQ(waiting.get(), call == Call::ForceOwn ? 1 : 0);
                }
                std::filesystem::remove(line_block);

                const bool ends = call == Call::CloseOther || call == Call::FreeOther;
                EXPECT_EQ(result, ends ? 1 : 0);
                if (call == Call::ForceOther || call == Call::ForceOwn) {
                    EXPECT_EQ(error, Error::BootloaderFailure);
                }
                EXPECT_EQ(variable, other);
                EXPECT_EQ(vyrdaxValidateHObject(other), call == Call::FreeOther ? 0 : 1);
                const size_t outer_flashes = call == Call::ForceOwn && another_waits ? 2 : 1;
                EXPECT_EQ(erased(), (std::vector{erased_before[0] + outer_flashes, erased_before[1],
                                                 erased_before[2]}));
                EXPECT_EQ(current.LinkCount(), links_before);
                if (variable != other) vyrdaxFreeObject(variable);
                vyrdaxFreeObject(outer);
                vyrdaxFreeObject(other);
            }
        }
    }
}

// The callbacks of two updates close each other's handle: the waiting one's the flashing one's, and then the
// flashing one's the waiting one's. Neither close waits for what the other update's thread holds: each
// returns, the waiting update fails touching nothing, the flashing one flashes to its end, and each leaves
// its device closed as it ends.
TEST_F(Turns, ClosesFromTheCallbacksOfTwoUpdatesOfEachOthersHandlesReturn) {
    const auto devices = AddOutOfDateDevices(2);
    const DaxHandle flashing = OpenWithoutUpdate(*devices[0]);
    const DaxHandle waiting = OpenWithoutUpdate(*devices[1]);
    std::promise<void> flashes;
    std::promise<void> closed_by_waiting;
    const std::shared_future<void> closing = closed_by_waiting.get_future().share();
    std::atomic<int> returned = 0;
    const ThreadProgress texts([&](int index) {
        if (index == 0) {
            flashes.set_value();
            closing.wait();
            if (vyrdaxClosePort(waiting, nullptr) == 1) ++returned;
        } else {
            closed_by_waiting.set_value();
            if (vyrdaxClosePort(flashing, nullptr) == 1) ++returned;
        }
    });
    auto first = std::async(std::launch::async, [&] {
        ThreadProgress::SetIndex(0);
        return vyrdaxForceFirmwareUpdate(flashing);
    });
    flashes.get_future().wait();
    auto second = std::async(std::launch::async, [&] {
        ThreadProgress::SetIndex(1);
        return vyrdaxForceFirmwareUpdate(waiting);
    });
    const bool both = Eventually([&] { return returned == 2; }, 20s);
    EXPECT_TRUE(both) << "a close waited for the other update";
    // Else each waits for the other for good.
    if (!both) std::abort();
    EXPECT_EQ(first.get(), 1);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(devices[0]->Get<sim::Flash>()->EraseCount(chip::kTalmo3Zchip), 1u);
    EXPECT_EQ(devices[1]->Get<sim::Flash>()->EraseCount(chip::kTalmo3Zchip), 0u);
    EXPECT_TRUE(Eventually([&] { return devices[0]->LinkCount() == 0 && devices[1]->LinkCount() == 0; }));
    EXPECT_EQ(vyrdaxEnableNetworkCom(flashing, 1), 0);
    EXPECT_EQ(vyrdaxEnableNetworkCom(waiting, 1), 0);
}

// Without the line, as when its block's name is taken, updates of other devices still run one after another
// and succeed, and opens still open.
TEST_F(Turns, UpdatesTakeTurnsAtTheFlasherLockWhenTheLineCannotBeUsed) {
    std::filesystem::create_symlink("/nowhere",
                                    os::NamedObjectFolder() + "/vyrdax.flasherFinderSharedMem.vyr.line");
    const auto devices = AddOutOfDateDevices(3);
    std::vector<DaxHandle> handles;
    for (sim::Device* device : devices) handles.push_back(OpenWithoutUpdate(*device));
    FirstPassHold hold;
    const ThreadProgress texts([&](int index) {
        if (index == 0) hold.Pass();
    });
    std::vector<std::future<int>> updates;
    bool each_waited = true;
    for (int index = 0; index < 3 && each_waited; ++index) {
        updates.push_back(std::async(std::launch::async, [&, index] {
            ThreadProgress::SetIndex(index);
            return vyrdaxForceFirmwareUpdate(handles[index]);
        }));
        // The others meet the first one's flasher lock while it flashes, and wait for it.
        if (index == 0) hold.AwaitHeld();
        if (index != 0) each_waited = texts.AwaitWaiting(index);
    }
    hold.LetGo();
    EXPECT_TRUE(each_waited);
    for (auto& update : updates) EXPECT_EQ(update.get(), 1);
    EXPECT_EQ(texts.RunOrder().size(), 3u);
}

// A host program of its own in another process, which the test talks with through two pipes. Make it before
// this process has threads: the other one starts its library itself.
class OtherHost {
public:
    template <typename Body>
    explicit OtherHost(Body body) {
        int to_other[2];
        int from_other[2];
        if (pipe(to_other) != 0 || pipe(from_other) != 0 || (id_ = fork()) < 0) std::abort();
        if (id_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(to_other[1]);
            close(from_other[0]);
            in_ = to_other[0];
            out_ = from_other[1];
            body(*this);
            _exit(0);
        }
        close(to_other[0]);
        close(from_other[1]);
        in_ = from_other[0];
        out_ = to_other[1];
    }
    OtherHost(const OtherHost&) = delete;
    ~OtherHost() {
        close(out_);
        close(in_);
        Kill();
    }

    void Kill() {
        if (id_ == 0) return;
        kill(id_, SIGKILL);
        waitpid(std::exchange(id_, 0), nullptr, 0);
    }

    void Send(int32_t value) const {
        if (write(out_, &value, sizeof value) != sizeof value) std::abort();
    }
    // What the other side sent next; kGone when it has ended or sends nothing for a minute.
    int32_t Receive() const {
        pollfd ready{.fd = in_, .events = POLLIN, .revents = 0};
        int32_t value = kGone;
        if (poll(&ready, 1, 60'000) == 1 && read(in_, &value, sizeof value) != sizeof value) return kGone;
        return value;
    }

    static constexpr int32_t kGone = -99;

private:
    pid_t id_ = 0;
    int in_ = -1;
    int out_ = -1;
};

// What the other process tells: that it goes on, that its open or update has begun to wait, and that its
// update flashes.
constexpr int32_t kGo = 1;
constexpr int32_t kWaiting = 2;
constexpr int32_t kFlashing = 3;

// The start of the other host's part: it waits for the test to go on and starts a library of its own.
std::vector<DaxDevice> StartAndFind(const OtherHost& test) {
    test.Receive();
    StartLibrary();
    return Found();
}

// The parent simulates the device and updates it through the first handle; the other process is the host of
// the second.
class InAnotherProcess : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        sim::PrepareEnvironment();
        sim::SetOption("DisconnectTimeout", "600");
    }

    // After the other host has been made.
    void Start() {
        clock.emplace();
        clock->SetShortestTimeout(1500ms);
        simulation.emplace();
        ASSERT_TRUE(StartLibrary());
    }

    void TearDown() override {
        vyrdaxClearReflashDisplayCallbacks();
        EXPECT_EQ(FlasherFinderMutex_Flasher().GetCounts().value().flashers, 0u);
        StopLibrary();
    }

    DaxHandle OpenFirst() const {
        DaxDevice record = simulation->Record();
        DaxHandle handle = 0;
        EXPECT_EQ(vyrdaxOpenDevice(&record, &handle, nullptr, 0, DAX_OPEN_NO_FIRMWARE_UPDATE, nullptr), 1);
        return handle;
    }

    // Devices behind the bundle, which the other hosts find by their serial numbers.
    std::vector<sim::Device*> AddOutOfDate(size_t count) {
        std::vector<sim::Device*> devices;
        for (size_t i = 0; i < count; ++i)
            devices.push_back(&MarkOutOfDate(simulation->Add({.model = "Talmo3"})));
        return devices;
    }

    std::optional<FastClock> clock;
    std::optional<Simulation> simulation;
};

// The other host's part in the tests of turns: it finds the devices whose serial numbers the test sends, and
// opens each with these options; null handles for those that it did not find or open.
std::vector<DaxHandle> OpenSent(const OtherHost& test, size_t count, uint32_t options) {
    const std::vector<DaxDevice> found = StartAndFind(test);
    std::vector<DaxDevice> mine;
    for (size_t i = 0; i < count; ++i) {
        const auto serial = static_cast<uint32_t>(test.Receive());
        const auto record = std::ranges::find(found, serial, &DaxDevice::serialNumber);
        mine.push_back(record == found.end() ? DaxDevice{} : *record);
    }
    std::vector<std::future<DaxHandle>> opens;
    for (DaxDevice& record : mine) {
        opens.push_back(std::async(std::launch::async, [&record, options] {
            DaxHandle handle = 0;
            vyrdaxOpenDevice(&record, &handle, nullptr, 0, options, nullptr);
            return handle;
        }));
    }
    std::vector<DaxHandle> handles;
    for (auto& open : opens) handles.push_back(open.get());
    return handles;
}

void SendSerials(const OtherHost& other, const std::vector<sim::Device*>& devices) {
    other.Send(kGo);
    for (const sim::Device* device : devices) other.Send(static_cast<int32_t>(device->SerialNumber()));
}

// Sends kWaiting once when an update of the other host waits for its turn, and kFlashing once, after which
// it stays, when one flashes.
void ReportTurns(const OtherHost& test, bool stay_when_flashing) {
    static const OtherHost* reported = nullptr;
    static bool stays = false;
    reported = &test;
    stays = stay_when_flashing;
    vyrdaxSetReflashCallback([](const DaxChar16* wide, int32_t) {
        static bool waited = false;
        static bool flashed = false;
        const bool waiting = WStringToUtf8(wide) == kWaitText;
        if (waiting && !std::exchange(waited, true)) reported->Send(kWaiting);
        if (!waiting && !std::exchange(flashed, true)) {
            reported->Send(kFlashing);
            while (stays) pause();
        }
    });
}

// This process's update holds the machine while the other host's forced update waits for its turn.
TEST_F(InAnotherProcess, AForcedUpdateWaitsForTheOneOfAnotherProcess) {
    const OtherHost other([](const OtherHost& test) {
        FastClock fast(60s);
        fast.SetShortestTimeout(1500ms);
        const DaxHandle handle = OpenSent(test, 1, DAX_OPEN_NO_FIRMWARE_UPDATE).at(0);
        test.Send(handle != 0);
        test.Receive();
        ReportTurns(test, /*stay_when_flashing=*/false);
        test.Send(vyrdaxForceFirmwareUpdate(handle));
    });
    Start();
    clock->SetPatience(60s);
    const auto devices = AddOutOfDate(1);
    const DaxHandle first = OpenFirst();
    SendSerials(other, devices);
    ASSERT_EQ(other.Receive(), 1);
    HeldUpdate update(first, /*close=*/false);
    other.Send(kGo);
    EXPECT_EQ(other.Receive(), kWaiting);
    EXPECT_EQ(update.End(), 1);
    EXPECT_EQ(other.Receive(), kFlashing);
    EXPECT_EQ(other.Receive(), 1);
}

// The other host is killed while its update flashes: this one's goes on at once, long before the bound.
TEST_F(InAnotherProcess, AnUpdateGoesOnWhenTheProcessWhoseUpdateItWaitsForIsKilled) {
    OtherHost other([](const OtherHost& test) {
        const FastClock fast;
        const DaxHandle handle = OpenSent(test, 1, DAX_OPEN_NO_FIRMWARE_UPDATE).at(0);
        ReportTurns(test, /*stay_when_flashing=*/true);
        vyrdaxForceFirmwareUpdate(handle);
    });
    Start();
    clock->SetPatience(kLongestUpdate);
    const auto devices = AddOutOfDate(1);
    const DaxHandle handle = OpenFirst();
    SendSerials(other, {devices[0]});
    ASSERT_EQ(other.Receive(), kFlashing);

    const ThreadProgress texts;
    auto update = std::async(std::launch::async, [&] {
        ThreadProgress::SetIndex(1);
        return vyrdaxForceFirmwareUpdate(handle);
    });
    const bool waited = texts.AwaitWaiting(1);
    other.Kill();
    EXPECT_TRUE(waited);
    EXPECT_EQ(update.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(update.get(), 1);
}

INSTANTIATE_TEST_SUITE_P(Update, InAnotherProcess, testing::Bool(), CaseName);

TEST_P(InAnotherProcess, AnOpenWaitsForTheUpdateToEnd) {
    const bool close = GetParam();
    const OtherHost other([](const OtherHost& test) {
        const FastClock fast;
        std::vector<DaxDevice> found = StartAndFind(test);
        test.Send(static_cast<int32_t>(found.size()));
        if (found.empty()) return;

        test.Receive();
        test.Send(static_cast<int32_t>(CountFound()));
        SleepWatch::Get().Start([&] { test.Send(kWaiting); });
        SleepWatch::Get().WatchThisThread();
        DaxHandle handle = 0;
        test.Send(vyrdaxOpenDevice(&found[0], &handle, nullptr, 0, 0, nullptr));
        test.Send(Echoes(handle));
    });
    Start();
    other.Send(kGo);
    ASSERT_EQ(other.Receive(), 1);

    HeldUpdate update(OpenFirst(), close);
    other.Send(kGo);
    EXPECT_EQ(other.Receive(), 0);
    EXPECT_EQ(other.Receive(), kWaiting);
    EXPECT_EQ(update.End(), 1);
    EXPECT_EQ(other.Receive(), 1);
    EXPECT_EQ(other.Receive(), 1);
}

TEST_F(InAnotherProcess, AHandleOpenBeforeItReportsTheRestartThatItsUpdateLeftWithoutTraffic) {
    const OtherHost other([](const OtherHost& test) {
        const FastClock fast;
        std::vector<DaxDevice> found = StartAndFind(test);
        DaxHandle handle = 0;
        test.Send(!found.empty() && vyrdaxOpenDevice(&found[0], &handle, nullptr, 0, 0, nullptr) == 1 &&
                  Echoes(handle));
        test.Receive();
        test.Send(ReportsLoss(handle));
    });
    Start();
    const DaxHandle first = OpenFirst();
    other.Send(kGo);
    ASSERT_EQ(other.Receive(), 1);
    EXPECT_EQ(HeldUpdate(first, /*close=*/true).End(), 1);
    other.Send(kGo);
    EXPECT_EQ(other.Receive(), 1);
}

}  // namespace
}  // namespace vyrdax::test
