// A second handle on a device that another handle updates, in this process and in another: it neither opens
// the device on its way into its bootloader nor carries on, deaf, after the device has restarted.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <thread>

#include "platform/options/options.h"
#include "sim/environment.h"
#include "tests/api/update_fixture.h"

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
        inner_ = ReplaceClock(this);
    }
    void Stop() { ReplaceClock(inner_); }
    void WatchThisThread() { watched_ = std::this_thread::get_id(); }

    TimePoint Now() override { return Inner().Now(); }
    Duration Limit(Duration timeout) override { return Inner().Limit(timeout); }
    void Sleep(Duration duration) override {
        if (std::this_thread::get_id() == watched_.load() && !slept_.exchange(true)) on_first_sleep_();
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

TEST_F(UpdateTest, AHandleOpenBeforeItReportsTheRestartThatItsUpdateLeftWithoutTraffic) {
    WriteOptionValue("DisconnectTimeout", "600");
    const DaxHandle first = OpenWithoutUpdate(simulation[0]);
    const DaxHandle second = Open();
    ASSERT_TRUE(Echoes(second));
    EXPECT_EQ(HeldUpdate(first, /*close=*/true).End(), 1);
    EXPECT_TRUE(ReportsLoss(second));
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
        kill(id_, SIGKILL);
        waitpid(id_, nullptr, 0);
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

// What the other process tells: that it goes on, and that its open has begun to wait.
constexpr int32_t kGo = 1;
constexpr int32_t kWaiting = 2;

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

    std::optional<FastClock> clock;
    std::optional<Simulation> simulation;
};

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
