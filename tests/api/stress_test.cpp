// Hosts that use the library from several threads at once while devices vanish and return and the device
// service is killed and restarted: every call returns, and until a handle is closed its one reader gets each
// record in order, or an error in the queue for a gap, while another thread sends on the handle and changes
// its settings, also after it is freed. Bounded in rounds, and every wait is for a condition.
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "sim/topics/load.h"
#include "tests/api/api_fixture.h"

namespace vyrdax::test {
namespace {

constexpr size_t kDevices = 4;  // and a thread for each
constexpr int kRounds = 10;     // opens by each thread
constexpr size_t kRecordsPerRound = 400;
constexpr int kUpsets = 24;
// The sends and changes of settings beside each round's reading.
constexpr int kMeddlings = 50;
constexpr uint32_t kFramesPerSecond = 5000;
// The load's frames: the identifiers from 0x100 and the frame's number in its first eight bytes.
constexpr uint32_t kFirstLoadIdentifier = 0x100;
constexpr uint32_t kLastLoadIdentifier = 0x1FF;
// How long a reader waits for records before it takes the device for gone.
constexpr uint32_t kWaitMs = 100;
constexpr int kEmptyWaits = 50;

// The rounds that the threads have finished, on which the upsets wait.
class Progress {
public:
    void Step() { Add(steps_); }
    void Finish() { Add(finished_); }
    // Waits for `more` rounds to finish. False once every thread is done.
    bool WaitFor(size_t more) {
        std::unique_lock lock(mutex_);
        const size_t until = steps_ + more;
        changed_.wait(lock, [&] { return steps_ >= until || finished_ == kDevices; });
        return finished_ < kDevices;
    }

private:
    void Add(size_t& count) {
        {
            const std::lock_guard lock(mutex_);
            ++count;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t steps_ = 0;
    size_t finished_ = 0;
};

// What one handle's reader has seen.
struct Reading {
    std::optional<uint64_t> last;
    size_t records = 0;
    size_t unexplained_gaps = 0;
    size_t out_of_order = 0;
    size_t errors = 0;  // queued, and not yet taken for a gap
};

uint64_t NumberOf(const DaxMessage& record) {
    uint64_t number = 0;
    CopyBytes(ByteView(record.data), MutableBytesOf(number));
    return number;
}

void Check(Reading& reading, std::span<const DaxMessage> records) {
    for (const DaxMessage& record : records) {
        const bool from_load = record.arbitrationId >= kFirstLoadIdentifier &&
                               record.arbitrationId <= kLastLoadIdentifier &&
                               (record.status & DAX_STATUS_TRANSMITTED) == 0;
        if (!from_load) continue;
        const uint64_t number = NumberOf(record);
        ++reading.records;
        if (reading.last && number <= *reading.last) {
            ++reading.out_of_order;
        } else if (reading.last && number != *reading.last + 1) {
            if (reading.errors == 0) ++reading.unexplained_gaps;
            reading.errors -= reading.errors != 0;
        }
        reading.last = number;
    }
}

class Stress : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        while (simulation.DeviceCount() < kDevices) simulation.Add({.model = "Talmo3"});
        for (size_t index = 0; index < kDevices; ++index) {
            records.push_back(simulation.Record(index));
            simulation[index].Get<sim::Load>()->Start({.frames_per_second = kFramesPerSecond});
        }
    }

    // Sends and changes settings on a handle while its reader reads, closes and frees it, and once more
    // after.
    static void Meddle(DaxHandle handle, const std::atomic<bool>& freed) {
        const DaxMessage frame{.dataLength = 2, .arbitrationId = 0x555, .data = {0xCA, 0xFE}};
        const auto use = [&] {
            int32_t error_index = 0;
            vyrdaxSetDeviceParameters(handle, "can1/Baudrate=8", &error_index, 0);
            vyrdaxTxMessages(handle, &frame, DAX_NETWORK_HS_CAN, 1);
            char values[32];
            vyrdaxGetDeviceParameters(handle, "can1/Baudrate", values, sizeof values);
        };
        for (int call = 0; call < kMeddlings && !freed; ++call) use();
        freed.wait(false);
        use();
    }

    // One round: open, change settings and send from a second thread, read, close and free.
    void Round(size_t index, Reading& total) {
        DaxDevice record = records[index];
        DaxHandle handle = 0;
        if (vyrdaxOpenDevice(&record, &handle, nullptr, 0, 0, nullptr) != 1) return;
        std::atomic<bool> freed = false;
        std::thread meddler(Meddle, handle, std::cref(freed));

        Reading reading;
        std::vector<DaxMessage> buffer(DAX_MAX_MESSAGES);
        for (int empty = 0; reading.records < kRecordsPerRound && empty < kEmptyWaits;) {
            const int waiting = vyrdaxWaitForRxMessagesWithTimeOut(handle, kWaitMs);
            if (waiting < 0) break;
            int32_t count = 0;
            int32_t error_count = 0;
            vyrdaxGetMessages(handle, buffer.data(), &count, &error_count);
            Check(reading, std::span(buffer).first(std::max(count, 0)));
            reading.errors += QueuedErrors(handle).size();
            empty = count > 0 ? 0 : empty + 1;
        }
        int32_t error_count = 0;
        vyrdaxClosePort(handle, &error_count);
        vyrdaxFreeObject(handle);
        freed = true;
        freed.notify_all();
        meddler.join();

        const std::lock_guard lock(mutex);
        total.records += reading.records;
        total.unexplained_gaps += reading.unexplained_gaps;
        total.out_of_order += reading.out_of_order;
    }

    // Each upset waits for a round to finish, so that the threads meet every state.
    void Upset() {
        const std::array<std::function<void(sim::Device&)>, 4> kinds = {
            [](sim::Device& device) { device.Vanish(); },
            [this](sim::Device&) { simulation.Service().Stop(); },
            [](sim::Device& device) { device.Return(); },
            [this](sim::Device&) { simulation.Service().Start(); },
        };
        for (int upset = 0; upset < kUpsets && progress.WaitFor(1); ++upset) {
            sim::Device& device = simulation[upset / 4 % kDevices];
            kinds[upset % kinds.size()](device);
        }
        simulation.Service().Start();
        for (size_t index = 0; index < kDevices; ++index) simulation[index].Return();
    }

    std::vector<DaxDevice> records;
    Progress progress;
    std::mutex mutex;
};

TEST_F(Stress, EveryCallReturnsAndEachReaderGetsItsRecordsInOrder) {
    Reading total;
    std::vector<std::thread> threads;
    for (size_t index = 0; index < kDevices; ++index) {
        threads.emplace_back([&, index] {
            for (int round = 0; round < kRounds; ++round) {
                Round(index, total);
                progress.Step();
            }
            progress.Finish();
        });
    }
    Upset();
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(total.unexplained_gaps, 0U);
    EXPECT_EQ(total.out_of_order, 0U);
    // The devices were there for most rounds.
    EXPECT_GT(total.records, kRecordsPerRound * kRounds);

    // And the library is whole afterwards: a device opens and carries traffic.
    const DaxHandle handle = Open();
    ASSERT_NE(handle, 0);
    EXPECT_GE(Receive(handle, 10).size(), 10U);
}

}  // namespace
}  // namespace vyrdax::test
