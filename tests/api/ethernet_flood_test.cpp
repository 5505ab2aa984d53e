// A host that sends faster than a raw-Ethernet device reads: nothing is lost that the host is not told of.
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

#include "platform/os/packet_capture.h"
#include "sim/bus.h"
#include "sim/device.h"
#include "sim/network/private_network.h"
#include "sim/topics/traffic.h"
#include "tests/api/api_fixture.h"
#include "tests/support/network_namespace.h"
#include "transports/ethernet/frames/device_frame.h"

namespace vyrdax::test {
namespace {

using testing::Contains;
using testing::Each;

constexpr uint32_t kNetworks[] = {DAX_NETWORK_HS_CAN, DAX_NETWORK_HS_CAN2, DAX_NETWORK_HS_CAN3,
                                  DAX_NETWORK_HS_CAN4};

class EthernetFlood : public ApiTest {
protected:
    static constexpr size_t kDevice = 1;
    // For each network. Far fewer than a device's buffer holds were lost when nothing held the host back.
    static constexpr size_t kRecords = 250'000;
    static constexpr size_t kPerCall = 500;

    void SetUp() override {
        ApiTest::SetUp();
        if (!IsolateNetwork()) return;
        simulation.Add({.model = "Talmo3", .link = "ethernet"});
    }

    // Sends the numbers 0 to kRecords - 1 as fast as the calls take them, going on after a full queue from
    // where the call stopped. Returns the errors of the calls that failed.
    static std::vector<Error> SendNumbers(DaxHandle handle, uint32_t network) {
        std::vector<Error> failures;
        std::vector<DaxMessage> records(kPerCall, DaxMessage{.dataLength = 8, .arbitrationId = 0x100});
        for (size_t next = 0; next < kRecords;) {
            const size_t count = std::min(kPerCall, kRecords - next);
            for (size_t i = 0; i < count; ++i)
                CopyBytes(ByteWriter().U64Le(next + i).View(), records[i].data);
            uint32_t tried = 0;
            if (vyrdaxTxMessagesEx(handle, records.data(), network, count, &tried, 0) == 1) {
                next += count;
            } else {
                failures.push_back(LastError(handle).value_or(Error::InvalidDeviceResponse));
                if (tried == 0) break;
                next += tried - 1;
            }
        }
        return failures;
    }

    // The numbers that the device has put on a network, in order.
    std::vector<uint64_t> Heard(uint32_t network) {
        const std::lock_guard lock(mutex_);
        return heard_[network];
    }
    size_t HeardCount(uint32_t network) {
        const std::lock_guard lock(mutex_);
        return heard_[network].size();
    }

    SettlingClock settling{simulation};

private:
    std::mutex mutex_;
    std::map<uint32_t, std::vector<uint64_t>> heard_;
    const sim::Bus::Tap tap_{
        simulation.GetBus(), [this](const sim::BusFrames& frames) {
            const std::lock_guard lock(mutex_);
            for (const sim::BusFrame& frame : frames) {
                heard_[frame.Network()].push_back(ByteReader(frame.Payload()).U64Le().value_or(UINT64_MAX));
            }
        }};
};

std::vector<uint64_t> Numbers(size_t count) {
    std::vector<uint64_t> numbers(count);
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

TEST_F(EthernetFlood, AFloodLosesNothingAndLeavesNoError) {
    const DaxHandle handle = Open(kDevice);
    ASSERT_TRUE(Eventually([&] { return simulation[kDevice].Get<sim::Traffic>()->IsOn(); }));

    // The echoes are read, as a host would, so that they do not fill the receive buffer.
    std::atomic<bool> sent = false;
    std::thread reader([&] {
        std::vector<DaxMessage> batch(DAX_MAX_MESSAGES);
        for (int32_t count = 0, errors = 0; !sent;) {
            vyrdaxWaitForRxMessagesWithTimeOut(handle, 10);
            vyrdaxGetMessages(handle, batch.data(), &count, &errors);
        }
    });
    std::vector<std::vector<Error>> failures(std::size(kNetworks));
    {
        std::vector<std::jthread> senders;
        for (size_t i = 0; i < std::size(kNetworks); ++i) {
            senders.emplace_back([&, i] { failures[i] = SendNumbers(handle, kNetworks[i]); });
        }
    }

    // The device answers a question after all that was sent before it, and still reads its settings.
    ASSERT_EQ(vyrdaxSendTextApi(handle, "ver", 3), 1);
    char text[16] = {};
    uint32_t length = 0;
    EXPECT_TRUE(Eventually(
        [&] { return vyrdaxGetTextApi(handle, text, sizeof text, &length, 1000) == 1 && length > 0; }));
    EXPECT_EQ(std::string(text, length), "OK ver\n");
    DaxDeviceSettings settings{.type = DAX_SETTINGS_TALMO3};
    EXPECT_EQ(vyrdaxGetDeviceSettings(handle, &settings, sizeof settings.talmo3, DAX_CHANNEL_MAIN), 1);
    sent = true;
    reader.join();

    // A full queue is the only failure, and the host goes on after it. The host keeps to the device's pace,
    // so the device has lost nothing, and has nothing to report: its buffer holds far more than it lets wait.
    // The error queue holds the full queues that the calls met, and nothing else.
    for (const std::vector<Error>& errors : failures) EXPECT_THAT(errors, Each(Error::TxBufferOverflow));
    EXPECT_THAT(QueuedErrors(handle), Each(Error::TxBufferOverflow));
    for (const uint32_t network : kNetworks) {
        const std::vector<uint64_t> heard = Heard(network);
        EXPECT_EQ(heard.size(), kRecords) << "on network " << network;
        EXPECT_TRUE(heard == Numbers(kRecords)) << "on network " << network;
    }
}

// A device that stops reading holds the host back: the queue fills, the call says so, and a host that goes on
// from where it stopped loses nothing.
TEST_F(EthernetFlood, AStalledDeviceFillsTheQueueAndTheCallSaysSo) {
    const DaxHandle handle = Open(kDevice);
    ASSERT_TRUE(Eventually([&] { return simulation[kDevice].Get<sim::Traffic>()->IsOn(); }));
    simulation[kDevice].Get<sim::Traffic>()->SetEcho(false);
    constexpr uint32_t kNetwork = DAX_NETWORK_HS_CAN;
    constexpr uint32_t kTotal = 100'000;
    std::vector<DaxMessage> records(kTotal, DaxMessage{.dataLength = 8, .arbitrationId = 0x100});
    for (uint32_t i = 0; i < kTotal; ++i) CopyBytes(ByteWriter().U64Le(i).View(), records[i].data);

    simulation[kDevice].SetStalled(true);
    uint32_t tried = 0;
    EXPECT_EQ(vyrdaxTxMessagesEx(handle, records.data(), kNetwork, kTotal, &tried, 0), 0);
    EXPECT_EQ(LastError(handle), Error::TxBufferOverflow);
    ASSERT_GT(tried, 1u);
    ASSERT_LT(tried, kTotal);
    EXPECT_THAT(QueuedErrors(handle), testing::ElementsAre(Error::TxBufferOverflow));
    simulation[kDevice].SetStalled(false);

    // The device may take nothing for a second again on a loaded machine; each such call says so.
    for (uint32_t next = tried - 1, idle_calls = 0; next < kTotal && idle_calls < 30;) {
        if (vyrdaxTxMessagesEx(handle, &records[next], kNetwork, kTotal - next, &tried, 0) == 1) break;
        ASSERT_EQ(LastError(handle), Error::TxBufferOverflow);
        ASSERT_GT(tried, 0u);
        next += tried - 1;
        idle_calls = tried > 1 ? 0 : idle_calls + 1;
    }
    ASSERT_EQ(vyrdaxSendTextApi(handle, "ver", 3), 1);
    char text[16] = {};
    uint32_t length = 0;
    EXPECT_TRUE(Eventually(
        [&] { return vyrdaxGetTextApi(handle, text, sizeof text, &length, 1000) == 1 && length > 0; }));
    EXPECT_TRUE(Heard(kNetwork) == Numbers(kTotal));
    EXPECT_THAT(QueuedErrors(handle), testing::Not(Contains(Error::DeviceTxBufferOverflow)));
}

// Frames that the device had no room for are reported once it reads again.
TEST_F(EthernetFlood, ADeviceReportsWhatItsFullBufferLost) {
    const DaxHandle handle = Open(kDevice);
    simulation[kDevice].SetStalled(true);
    const auto sender =
        os::CaptureHandle::Open(sim::kHostAdapter, {.snapshot_length = 64, .buffer_size = 1 << 16});
    ASSERT_TRUE(sender);
    // Some thirty megabytes, which it does not read: twice what its buffer holds.
    const Bytes frame = ByteWriter()
                            .Append(MakersMac(simulation[kDevice].SerialNumber()))
                            .Append(MakersMac(0))
                            .U16Be(0x88B5)
                            .Fill(1500)
                            .Take();
    for (int i = 0; i < 20'000; ++i) ASSERT_TRUE(sender->Send(frame));
    simulation[kDevice].SetStalled(false);

    std::vector<Error> queued;
    EXPECT_TRUE(Eventually([&] {
        std::ranges::copy(QueuedErrors(handle), std::back_inserter(queued));
        return std::ranges::find(queued, Error::DeviceTxBufferOverflow) != queued.end();
    }));
}

}  // namespace
}  // namespace vyrdax::test
