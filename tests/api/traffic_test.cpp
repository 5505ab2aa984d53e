// Traffic through the C interface, and what a host sees when it goes wrong.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <numeric>
#include <set>
#include <stop_token>
#include <thread>

#include "driver/core/link.h"
#include "sim/application.h"
#include "sim/topics/load.h"
#include "tests/api/api_fixture.h"

namespace vyrdax::test {
namespace {

using testing::Contains;

class Traffic : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        handle = Open();
    }

    int Send(const DaxMessage& frame) { return vyrdaxTxMessages(handle, &frame, DAX_NETWORK_HS_CAN, 1); }
    int Read() { return vyrdaxGetMessages(handle, buffer.data(), &count, &error_count); }
    int Wait(uint32_t timeout_ms = 30'000) { return vyrdaxWaitForRxMessagesWithTimeOut(handle, timeout_ms); }

    const DaxMessage classic{
        .dataLength = 2, .descriptionId = 77, .arbitrationId = 0x123, .data = {0xCA, 0xFE}};
    DaxHandle handle = 0;
    std::vector<DaxMessage> buffer = std::vector<DaxMessage>(DAX_MAX_MESSAGES);
    int32_t count = 0;
    int32_t error_count = 0;
};

TEST_F(Traffic, AFrameComesBackAsTransmittedAndReachesTheOtherDevice) {
    const DaxHandle other = OpenNew("Talmo3");
    ASSERT_TRUE(Eventually([&] { return simulation[1].Get<sim::Traffic>()->IsOn(); }));
    EXPECT_EQ(Wait(0), 0);
    ASSERT_EQ(Send(classic), 1);

    const DaxMessage echo = Receive(handle, 1).at(0);
    const DaxMessage heard = Receive(other, 1).at(0);
    EXPECT_EQ(std::pair(echo.status & DAX_STATUS_TRANSMITTED, echo.descriptionId),
              std::pair(2u, uint16_t{77}));
    EXPECT_EQ(heard.status & DAX_STATUS_TRANSMITTED, 0u);
    EXPECT_EQ(std::tuple(heard.networkIdLow, heard.arbitrationId, heard.dataLength, heard.data[1]),
              std::tuple(1, 0x123u, 2, 0xFE));

    double seconds = 0;
    const DaxMessage stamped{.hardwareTimeHigh = 1};
    EXPECT_EQ(vyrdaxGetTimeStampForMsg(handle, &stamped, &seconds), 1);
    EXPECT_DOUBLE_EQ(seconds, 107.3741824);
}

TEST_F(Traffic, EveryNetworkOfTheDeviceCarriesAFrame) {
    Bytes packet(1400);
    std::iota(packet.begin(), packet.end(), 1);
    const DaxMessage ethernet{
        .hasExtraData = 1, .headerLength = 1400 >> 8, .dataLength = 1400 & 0xFF, .extraData = packet.data()};

    std::set<uint8_t> protocols;
    for (const uint32_t index : simulation->Port().GetSupportedNetworks()) {
        const NetworkDefinition& network = *DeviceIndexToNetworkId(index);
        SCOPED_TRACE(network.name);
        const bool is_long = IsEthernet(network.type);
        ASSERT_EQ(vyrdaxTxMessages(handle, is_long ? &ethernet : &classic, network.id, 1), 1);

        const DaxMessage echo = Receive(handle, 1).at(0);
        EXPECT_EQ(echo.networkIdHigh << 8 | echo.networkIdLow, network.id);
        if (is_long) {
            EXPECT_EQ(Bytes(echo.extraData, echo.extraData + (echo.headerLength << 8 | echo.dataLength)),
                      packet);
        } else {
            EXPECT_EQ(Bytes(echo.data, echo.data + echo.dataLength), Bytes({0xCA, 0xFE}));
        }
        protocols.insert(echo.protocol);
    }
    EXPECT_THAT(protocols,
                testing::IsSupersetOf({DAX_PROTOCOL_CAN, DAX_PROTOCOL_LIN, DAX_PROTOCOL_ETHERNET}));
}

TEST_F(Traffic, ACanFdPayloadIsPaddedToAFrameLength) {
    Bytes payload(13);
    std::iota(payload.begin(), payload.end(), 1);
    ASSERT_EQ(Send({.protocol = DAX_PROTOCOL_CAN_FD,
                    .hasExtraData = 1,
                    .dataLength = 13,
                    .extraData = payload.data()}),
              1);

    const DaxMessage echo = Receive(handle, 1).at(0);
    payload.resize(16);
    EXPECT_EQ(Bytes(echo.extraData, echo.extraData + echo.dataLength), payload);
}

TEST_F(Traffic, AFailedTransmitSaysHowFarItGotAndWhy) {
    EXPECT_EQ(vyrdaxTxMessages(handle, nullptr, DAX_NETWORK_HS_CAN, 0), 1);

    const DaxMessage frames[] = {classic, {.hasExtraData = 1, .dataLength = 20}, classic};
    uint32_t tried = 0;
    EXPECT_EQ(vyrdaxTxMessagesEx(handle, frames, DAX_NETWORK_HS_CAN, 3, &tried, 0), 0);
    EXPECT_EQ(tried, 2u);
    EXPECT_EQ(LastError(handle), Error{90});
    EXPECT_EQ(LastError(handle), std::nullopt);

    EXPECT_EQ(Read(), 1);
    EXPECT_EQ(error_count, 1);
    EXPECT_THAT(QueuedErrors(handle), testing::ElementsAre(Error{90}));
    EXPECT_THAT(QueuedErrors(handle), testing::IsEmpty());

    // A device that lacks the network refuses the first record in the same way.
    EXPECT_EQ(vyrdaxTxMessagesEx(handle, frames, DAX_NETWORK_FLEXRAY, 3, &tried, 0), 0);
    EXPECT_EQ(tried, 1u);
    EXPECT_THAT(QueuedErrors(handle), testing::ElementsAre(Error{90}));
}

// A device that stops reading fills the queue; the call then says how far it got, and a host that goes on
// from there sends every record once. The device then reads a little at a time for longer than the link
// waits for a transport that takes nothing: a socket shows itself writable only once a good part of its
// buffer is free, so in all that time only a send finds that the device read something. Such a device loses
// nothing, and the host learns of nothing but full queues.
TEST_F(Traffic, AfterAFullQueueTheHostResumesWhereTheCallStopped) {
    std::mutex mutex;
    std::vector<uint32_t> heard;
    simulation->Get<sim::Application>()->OnTransmit([&](uint32_t, std::span<DaxMessage> records) {
        const std::lock_guard lock(mutex);
        for (const DaxMessage& record : records) heard.push_back(record.arbitrationId);
    });
    // The device may go on reading after a failed check has ended the test.
    struct Unhook {
        sim::Device& device;
        ~Unhook() { device.Get<sim::Application>()->OnTransmit({}); }
    } const unhook{simulation[0]};
    const auto heard_count = [&] {
        const std::lock_guard lock(mutex);
        return heard.size();
    };
    std::vector<DaxMessage> frames(300'000, classic);
    std::vector<uint32_t> numbers(frames.size());
    std::iota(numbers.begin(), numbers.end(), 0U);
    for (uint32_t& number : numbers) frames[number].arbitrationId = number;
    const auto total = static_cast<uint32_t>(frames.size());

    // The sender gives up long before the link would.
    clock.SetPatience(30s);
    simulation->SetStalled(true);
    uint32_t tried = 0;
    EXPECT_EQ(vyrdaxTxMessagesEx(handle, frames.data(), DAX_NETWORK_HS_CAN, total, &tried, 0), 0);
    EXPECT_THAT(QueuedErrors(handle), testing::ElementsAre(Error::TxBufferOverflow));
    ASSERT_GT(tried, 1U);
    ASSERT_LT(tried, total);

    // The device reads 16 KiB four times a second, then as fast as it can.
    const std::jthread slow_reader([&](const std::stop_token& stop) {
        std::mutex idle;
        std::condition_variable_any woken;
        std::unique_lock lock(idle);
        const auto end = std::chrono::steady_clock::now() + Link::kStallLimit + 3s;
        while (std::chrono::steady_clock::now() < end && !stop.stop_requested()) {
            simulation->LetThrough(16 * 1024);
            woken.wait_for(lock, stop, 250ms, [] { return false; });
        }
        simulation->SetStalled(false);
    });

    // The device may take nothing for a second and so fill the queue again: each call that meets that says so
    // in the same way, and the host goes on from where it stopped. Thirty calls in a row that queue nothing,
    // thirty seconds in which the device takes nothing, end it.
    uint32_t next = tried - 1;  // the first record not yet queued
    for (int idle_calls = 0; next < total && idle_calls < 30;) {
        if (vyrdaxTxMessagesEx(handle, &frames[next], DAX_NETWORK_HS_CAN, total - next, &tried, 0) == 1) {
            EXPECT_EQ(tried, total - next);
            next = total;
            break;
        }
        ASSERT_THAT(QueuedErrors(handle), testing::ElementsAre(Error::TxBufferOverflow));
        ASSERT_GT(tried, 0U);
        next += tried - 1;
        idle_calls = tried > 1 ? 0 : idle_calls + 1;
    }
    ASSERT_EQ(next, total);

    // A device that hears nothing new for the limit of a wait has stopped.
    for (size_t seen = heard_count(); seen < total; seen = heard_count()) {
        if (!Eventually([&] { return heard_count() > seen; })) break;
    }
    EXPECT_EQ(vyrdaxSendTextApi(handle, "?", 1), 1);
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(heard.size(), numbers.size());
        const auto differ = std::ranges::mismatch(heard, numbers).in1;
        EXPECT_EQ(differ, heard.end()) << "record " << differ - heard.begin() << " is " << *differ;
    }
    EXPECT_FALSE(simulation->Get<sim::Application>()->SawDamage());
    EXPECT_THAT(QueuedErrors(handle), testing::IsEmpty());
}

// A pointer left behind from an earlier use of the record: a page that no read may touch.
class StalePointer {
public:
    StalePointer() : page_(mmap(nullptr, kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~StalePointer() { munmap(page_, kPage); }
    StalePointer(const StalePointer&) = delete;
    StalePointer& operator=(const StalePointer&) = delete;
    uint8_t* Get() const { return static_cast<uint8_t*>(page_); }

private:
    static constexpr size_t kPage = 4096;
    void* page_;
};

TEST_F(Traffic, WithoutTheExtraDataFlagThePointerIsNeverRead) {
    const StalePointer stale;
    ASSERT_NE(stale.Get(), MAP_FAILED);
    const auto record = [&](uint8_t protocol, uint8_t header_length, uint8_t data_length) {
        return DaxMessage{.protocol = protocol,
                          .headerLength = header_length,
                          .dataLength = data_length,
                          .arbitrationId = 0x321,
                          .data = {1, 2, 3, 4, 5, 6, 7, 8},
                          .extraData = stale.Get()};
    };
    const struct {
        DaxMessage message;
        uint32_t network;
        bool sent;
    } cases[] = {
        {record(DAX_PROTOCOL_CAN_FD, 0, 8), DAX_NETWORK_HS_CAN, true},
        {record(DAX_PROTOCOL_CAN_FD, 0, 64), DAX_NETWORK_HS_CAN, false},
        {record(DAX_PROTOCOL_CAN_FD, 0, 12), DAX_NETWORK_HS_CAN, false},
        {record(0, 1400 >> 8, 1400 & 0xFF), DAX_NETWORK_ETHERNET, false},
    };
    for (const auto& [message, network, sent] : cases) {
        SCOPED_TRACE(testing::Message() << int{message.protocol} << "/" << int{message.dataLength});
        // The record before it, which needs only its eight bytes, goes all the same.
        const DaxMessage frames[] = {record(message.protocol, 0, 8), message};
        uint32_t tried = 0;
        EXPECT_EQ(vyrdaxTxMessagesEx(handle, frames, network, 2, &tried, 0), sent ? 1 : 0);
        EXPECT_EQ(tried, 2u);
        EXPECT_EQ(LastError(handle), sent ? std::nullopt : std::optional(Error::TxNotSupported));
        for (const DaxMessage& echo : Receive(handle, sent ? 2 : 1)) {
            const uint8_t* data = echo.hasExtraData != 0 ? echo.extraData : echo.data;
            EXPECT_EQ(Bytes(data, data + 8), Bytes(message.data, message.data + 8));
        }
        EXPECT_EQ(Wait(0), 0);
    }
}

TEST_F(Traffic, AFullBufferKeepsTheOlderRecordsAndQueuesAnError) {
    simulation->Get<sim::Load>()->Start({.frames = 20'050});
    ASSERT_TRUE(
        Eventually([&] { return testing::Value(QueuedErrors(handle), Contains(Error::RxBufferOverflow)); }));

    ASSERT_EQ(Read(), 1);
    ASSERT_EQ(count, 19'999);
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(ByteReader(buffer[i].data).U64Le(), i);
}

TEST_F(Traffic, WithTheLinkLostWhatHadArrivedIsStillHandedOut) {
    ASSERT_EQ(Send(classic), 1);
    ASSERT_EQ(Wait(), 1);
    simulation->Vanish();
    clock.SetPatience(50ms);
    ASSERT_TRUE(Eventually([&] { return Wait(0) == -1; }));

    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(count, 1);

    double seconds = 0;
    const DaxRawCommand command{0xA1};
    const std::pair<std::function<int()>, int> calls[] = {
        {[&] { return Send(classic); }, 0},
        {[&] { return vyrdaxGetTimeStampForMsg(handle, buffer.data(), &seconds); }, 0},
        {[&] { return vyrdaxEnableNetworkRXQueue(handle, 1); }, 1},
    };
    for (const auto& [call, result] : calls) {
        LastError(handle);
        EXPECT_EQ(call(), result);
        EXPECT_EQ(LastError(handle), Error::DeviceNotResponding);
    }
    EXPECT_GT(seconds, 0);

    vyrdaxClosePort(handle, nullptr);
    EXPECT_EQ(vyrdaxSendRawCmds(handle, &command), 0);
}

TEST_F(Traffic, TheAnswerToARawCommandIsListed) {
    const DaxRawCommand command{static_cast<uint8_t>(Command::Time)};
    ASSERT_EQ(vyrdaxSendRawCmds(handle, &command), 1);

    DaxCommandMessage answers[DAX_MAX_COMMAND_MESSAGES];
    EXPECT_TRUE(Eventually([&] {
        return vyrdaxGetCmdMessages(handle, answers, &count) &&
               std::ranges::count(std::span(answers, count), command.command, &DaxCommandMessage::command) ==
                   1;
    }));
}

TEST_F(Traffic, ACloseWakesAThreadThatWaits) {
    auto waiter = std::async(std::launch::async, [&] { return Wait(0xFFFFFFFF); });
    vyrdaxClosePort(handle, nullptr);
    EXPECT_EQ(waiter.get(), -1);
}

// A forked child has the parent's handles but not its threads. The device stays the parent's, whether the
// child closes and frees the handle or only frees it, and the child ends without waiting for anything, also
// while another thread of the parent uses the handle: that thread may be in the middle of a lookup when the
// parent forks, and it does not go on in the child.
TEST_F(Traffic, AForkedChildThatLetsGoOfAnInheritedHandleLeavesTheDeviceToItsParent) {
    const std::function<bool()> let_go[] = {
        [&] {
            int32_t errors = 5;
            return vyrdaxClosePort(handle, &errors) == 1 && errors == 0 && vyrdaxValidateHObject(handle) == 0;
        },
        [&] { return vyrdaxFreeObject(handle), vyrdaxValidateHObject(handle) == 0; },
    };
    const std::jthread user([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) vyrdaxValidateHObject(handle);
    });
    for (int round = 0; round < 20; ++round) {
        for (const auto& in_child : let_go) {
            std::fflush(nullptr);
            const pid_t child = fork();
            if (child == 0) {
                const bool done = in_child();
                vyrdaxFreeObject(handle);
                std::_Exit(done ? 0 : 1);
            }
            int status = -1;
            const bool ended = Eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
            if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
            ASSERT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;

            ASSERT_EQ(Send(classic), 1);
            EXPECT_EQ(Wait(), 1);
            Read();
        }
    }
}

TEST_F(Traffic, AHandleMayBeFreedWhileOtherThreadsUseIt) {
    std::atomic<int> rounds = 0;
    const auto use = [&] {
        std::vector<DaxMessage> own(DAX_MAX_MESSAGES);
        int32_t received = 0;
        int32_t errors = 0;
        for (; vyrdaxValidateHObject(handle); ++rounds) {
            Send(classic);
            Wait(1);
            vyrdaxGetMessages(handle, own.data(), &received, &errors);
        }
    };
    {
        const std::jthread users[] = {std::jthread(use), std::jthread(use), std::jthread(use)};
        EXPECT_TRUE(Eventually([&] { return rounds > 200; }));
        vyrdaxFreeObject(handle);
    }
    EXPECT_TRUE(Eventually([&] { return simulation->LinkCount() == 0; }));
}

}  // namespace
}  // namespace vyrdax::test
