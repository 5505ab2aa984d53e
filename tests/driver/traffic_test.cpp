#include "sim/topics/traffic.h"

#include <mutex>
#include <thread>

#include "messages/message_fields.h"
#include "messages/wire/message_frame.h"
#include "tests/driver/driver_fixture.h"

namespace vyrdax::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::vector<DaxMessage> Numbered(uint32_t count) {
    std::vector<DaxMessage> messages(count);
    for (uint32_t i = 0; i < count; ++i) messages[i] = {.dataLength = 8, .arbitrationId = i};
    return messages;
}

std::vector<uint32_t> Numbers(std::span<const DaxMessage> messages) {
    std::vector<uint32_t> numbers;
    for (const DaxMessage& message : messages) numbers.push_back(message.arbitrationId);
    return numbers;
}

Bytes Received(const DaxMessage& message) {
    Bytes frame;
    AppendReceived(message, frame);
    return frame;
}

using Traffic = DriverTest;

TEST_F(Traffic, AFullBufferKeepsTheOlderRecordsInOrder) {
    Open();
    ASSERT_TRUE(driver->TransmitMessages(Numbered(20'100), DAX_NETWORK_HS_CAN));
    Settle();
    EXPECT_EQ(Numbers(ReadOut()), Numbers(Numbered(19'999)));
    EXPECT_EQ(records[0].status, DAX_STATUS_TRANSMITTED | DAX_STATUS_CONVERTED);
    EXPECT_EQ(records[0].protocol, DAX_PROTOCOL_CAN);
    EXPECT_THAT(driver->GetErrorMessages(), ElementsAre(Error::RxBufferOverflow));
    EXPECT_THAT(ReadOut(), IsEmpty());
    EXPECT_FALSE(driver->WaitForRxMessagesWithTimeOut(0ms));
}

TEST_F(Traffic, StaysInOrderWhenSendersAndTheThreadShareTheWriting) {
    Open();
    const auto messages = Numbered(6000);
    for (const size_t at_once : {7, 1000, 100'000}) {
        transport->taken_at_once = at_once;
        std::span rest(messages);
        for (size_t count = 1; !rest.empty(); count = count * 7 % 1999) {
            const auto batch = rest.first(std::min(count, rest.size()));
            ASSERT_TRUE(driver->TransmitMessages(batch, 1));
            rest = rest.subspan(batch.size());
        }
        Settle();
        EXPECT_EQ(Numbers(ReadOut()), Numbers(messages));
    }
}

TEST_F(Traffic, LongPayloadsLastUntilTheNextReadOut) {
    Open();
    const auto send = [&](uint8_t fill) {
        Bytes payload(1500, fill);
        DaxMessage message{};
        SetMessageExtraData(message, payload.data(), payload.size());
        ASSERT_TRUE(driver->TransmitMessages(std::vector(200, message), DAX_NETWORK_ETHERNET));
        Settle();
    };
    for (uint8_t round = 1; round < 4; ++round) {
        send(round);
        ASSERT_EQ(ReadOut().size(), 200U);
        send(0xEE);
        driver->ConfigureNetworkMsgQueue(/*reset=*/true);
        for (const DaxMessage& record : records) {
            ASSERT_EQ(Bytes(record.extraData, record.extraData + GetMessageExtraData(record).length),
                      Bytes(1500, round));
        }
    }
}

TEST_F(Traffic, ARecordThatCannotBeSentFailsTheCallAndIsCounted) {
    Open();
    Bytes payload(1501);
    const struct {
        DaxMessage message;
        NetworkId network;
        Error error;
    } cases[] = {
        {{.dataLength = 9}, 1, Error::TxNotSupported},
        {{.hasExtraData = 1, .dataLength = 9, .extraData = payload.data()}, 1, Error::TxNotSupported},
        {{.protocol = DAX_PROTOCOL_CAN_FD, .dataLength = 12}, 1, Error::TxNotSupported},
        {{.protocol = DAX_PROTOCOL_CAN_FD, .dataLength = 65, .extraData = payload.data()},
         1,
         Error::TxNotSupported},
        {{.hasExtraData = 1, .headerLength = 5, .dataLength = 221, .extraData = payload.data()},
         93,
         Error::TxFrameTooLong},
        {{.headerLength = 1}, 93, Error::TxNotSupported},
    };
    for (const auto& [message, network, error] : cases) {
        uint32_t tried = 0;
        EXPECT_FALSE(driver->TransmitMessagesEx(std::vector<DaxMessage>{{}, message, {}}, network, &tried));
        EXPECT_EQ(tried, 2U);
        EXPECT_EQ(driver->GetLastAPIError(), error);
        Settle();
        EXPECT_EQ(ReadOut().size(), 1U);
    }
    // Unknown, not on this model, and in a slot that the link does not reach.
    for (const NetworkId network : {70'000U, 8U, NetworkIdOnChannel(1, kSlotAChannel)}) {
        EXPECT_FALSE(driver->TransmitMessages(Numbered(1), network));
        EXPECT_EQ(driver->GetLastAPIError(), Error::TxNotSupported);
    }
}

TEST_F(Traffic, AFullQueueFailsTheCallAndLosesNothingThatItTook) {
    Open();
    transport->ready = false;
    clock.SetPatience(20ms);
    uint32_t tried = 0;
    EXPECT_FALSE(driver->TransmitMessagesEx(Numbered(5000), 1, &tried));
    EXPECT_THAT(driver->GetErrorMessages(), ElementsAre(Error::TxBufferOverflow));
    EXPECT_GT(driver->GetTxQueueStatus().waiting, TransmitQueue::kCapacity - 100);

    clock.SetPatience(20s);
    transport->ready = true;
    Settle();
    EXPECT_EQ(Numbers(ReadOut()), Numbers(Numbered(tried - 1)));

    transport->writes_fail = true;
    driver->TransmitMessages(Numbered(1), 1);
    EXPECT_TRUE(Eventually([&] { return driver->GetErrorCount() > 0; }));
    EXPECT_THAT(driver->GetErrorMessages(), ElementsAre(Error::SendFailed));
}

TEST_F(Traffic, ExpansionNetworksGoOnTheirOwnChannel) {
    Open("Quarrin", 3);
    std::vector<std::pair<uint32_t, NetworkId>> seen;
    Application()->OnTransmit(
        [&](uint32_t channel, auto sent) { seen.emplace_back(channel, GetMessageNetworkId(sent[0])); });
    std::vector<std::pair<uint32_t, NetworkId>> expected;
    for (const uint32_t channel : {kSlotBChannel, kSlotAChannel}) {
        expected.emplace_back(channel, NetworkIdOnChannel(1, channel));
        ASSERT_TRUE(driver->TransmitMessages(Numbered(1), expected.back().second));
        Settle(channel);
    }
    expected.emplace_back(kMainChannel, 9);
    ASSERT_TRUE(driver->TransmitMessages(Numbered(1), 15));
    Settle();
    EXPECT_EQ(seen, expected);
}

// Each channel of a link has its own stall limit: the main channel moving does not keep alive an expansion
// channel that takes nothing, and one write that the stuck channel takes starts its time again.
TEST_F(Traffic, AChannelThatTakesNothingBesideAMovingOneTakesTheLinkDownAtTheLimit) {
    constexpr auto kMargin = 3s;
    const NetworkId slot_network = NetworkIdOnChannel(1, kSlotAChannel);
    const struct {
        const char* name;
        std::optional<Duration> one_write_at;  // after the stall began
    } rows[] = {
        {"takes nothing", std::nullopt},
        {"takes one write just before the limit", Link::kStallLimit - 2s},
    };
    for (const auto& [name, one_write_at] : rows) {
        SCOPED_TRACE(name);
        Open("Quarrin", 2);
        std::mutex mutex;
        size_t heard_on_main = 0;
        std::vector<uint32_t> heard_on_slot;
        Application()->OnTransmit([&](uint32_t channel, auto sent) {
            const std::lock_guard lock(mutex);
            if (channel == kMainChannel) heard_on_main += sent.size();
            if (channel == kSlotAChannel) std::ranges::copy(Numbers(sent), std::back_inserter(heard_on_slot));
        });
        const auto heard = [&] {
            const std::lock_guard lock(mutex);
            return std::pair(heard_on_main, heard_on_slot);
        };
        // Until `end`, or the link is down: one record at a time on the main channel, each heard before the
        // next.
        size_t sent_on_main = 0;
        const auto keep_main_moving = [&](TimePoint end) {
            while (Now() < end && driver->GetErrorCount() == 0 && driver->TransmitMessages(Numbered(1), 1)) {
                ++sent_on_main;
                ASSERT_TRUE(Eventually([&] { return heard().first == sent_on_main; }));
            }
        };

        transport->channel_writes[kSlotAChannel] = 0;
        const TimePoint began = Now();
        ASSERT_TRUE(driver->TransmitMessages(Numbered(1), slot_network));
        if (!one_write_at) {
            keep_main_moving(began + Link::kStallLimit + kMargin);
            const Duration down_after = Now() - began;
            EXPECT_GE(down_after, Link::kStallLimit);
            EXPECT_LT(down_after, Link::kStallLimit + kMargin);
            EXPECT_THAT(driver->GetErrorMessages(), ElementsAre(Error::SendFailed));
            EXPECT_FALSE(driver->TransmitMessages(Numbered(1), 1));
            EXPECT_FALSE(driver->TransmitMessages(Numbered(1), slot_network));
            EXPECT_THAT(heard().second, IsEmpty());
            continue;
        }

        keep_main_moving(began + *one_write_at);
        // The second record waits behind the first, which the one write takes.
        DaxMessage second = {.dataLength = 8, .arbitrationId = 1};
        ASSERT_TRUE(driver->TransmitMessages(std::span(&second, 1), slot_network));
        transport->channel_writes[kSlotAChannel] = 1;
        ASSERT_TRUE(Eventually([&] { return heard().second.size() == 1; }));
        keep_main_moving(began + Link::kStallLimit + kMargin);
        EXPECT_EQ(driver->GetErrorCount(), 0U);
        EXPECT_GE(Now() - began, Link::kStallLimit + kMargin);

        transport->channel_writes[kSlotAChannel] = MemoryTransport::kEveryWrite;
        Settle(kSlotAChannel);
        EXPECT_THAT(heard().second, ElementsAre(0, 1));
        EXPECT_EQ(heard().first, sent_on_main);
        EXPECT_THAT(driver->GetErrorMessages(), IsEmpty());
    }
}

TEST_F(Traffic, OnlyTheListedNetworksAreSwitchedOn) {
    Attach();
    ASSERT_TRUE(driver->OpenDevice());
    ASSERT_TRUE(driver->EnableNetworkCommOn(std::array{42U}));
    Settle();
    EXPECT_TRUE(device->Get<sim::Traffic>()->IsOn());
    EXPECT_TRUE(device->Get<sim::Traffic>()->Carries(42));
    EXPECT_FALSE(device->Get<sim::Traffic>()->Carries(1));

    // Reading is what keeps it on.
    EXPECT_TRUE(
        Eventually([&] { return ReadOut().empty() && Application()->Count(Command::KeepAlive) > 0; }));
}

TEST_F(Traffic, DamagedFramesAreReportedAndTheOthersArrive) {
    Open();
    Bytes corrupt = Received({.arbitrationId = 100});
    corrupt[20] ^= 1;
    Bytes payload(1500);
    DaxMessage long_one{};
    SetMessageExtraData(long_one, payload.data(), payload.size());
    Bytes cut = Received(long_one);
    cut.resize(30);

    // Too little follows the cut frame to complete it: only time shows that it is cut.
    const std::pair<Bytes, Error> cases[] = {{corrupt, Error::RxChecksumError}, {cut, Error::RxFrameError}};
    for (const auto& [damaged, error] : cases) {
        device->Send(ByteWriter()
                         .Append(Received({.arbitrationId = 1}))
                         .Append(damaged)
                         .Append(Received({.arbitrationId = 2}))
                         .View());
        Settle();
        Settle();
        EXPECT_THAT(Numbers(ReadOut()), ElementsAre(1, 2));
        EXPECT_THAT(driver->GetErrorMessages(), ElementsAre(error));
    }
}

TEST_F(Traffic, RecordsAreDroppedWhileReceptionIsOff) {
    Open();
    driver->DisableNetworkRXQueue();
    device->Send(Received({}));
    Settle();
    EXPECT_THAT(ReadOut(), IsEmpty());
    driver->EnableNetworkRXQueue();
    device->Send(Received({}));
    EXPECT_TRUE(driver->WaitForRxMessagesWithTimeOut(kForever));
}

TEST_F(Traffic, TimesAreInTheSameTicksOnEveryModel) {
    bool scaled_one = false;
    for (const char* model : {"Talmo3", "ZebOrla"}) {
        Open(model);
        const bool scaled = driver->GetDevicePort()->ScalesTimestamps();
        scaled_one |= scaled;
        device->Send(Received({.hardwareTimeLow = 0xFFFFFFFF, .hardwareTimeHigh = 0xFFFFFFFF}));
        Settle();
        EXPECT_EQ(GetMessageHardwareTime(ReadOut().at(0)), scaled ? 0xB333333333333332 : 0xFFFFFFFFFFFFFFFF);

        device->Get<sim::DeviceClock>()->Set(1000h);
        ASSERT_TRUE(driver->Time().SendHWTimeRequest());
        const auto answered = driver->Time().ReceiveHWTimeResponse(1s);
        for (const auto& time : {answered, driver->Time().RequestHWTime()})
            EXPECT_EQ(time.value() * 25ns / 1h, 1000U);
        EXPECT_DOUBLE_EQ(driver->GetTimeStampForMsg({.hardwareTimeHigh = 1}), 107.3741824);
    }
    EXPECT_TRUE(scaled_one);
}

TEST_F(Traffic, ASynchronisedDeviceStampsWithThePcsTime) {
    Attach();
    const double pc_seconds = std::chrono::duration<double>(device->Get<sim::DeviceClock>()->Time()).count();
    device->Get<sim::DeviceClock>()->Set(1h);
    driver->SetStartupFlag(true);
    ASSERT_TRUE(driver->OpenDevice());
    ASSERT_TRUE(driver->AwaitDeviceReady());
    ASSERT_TRUE(driver->EnableNetworkComm(true));
    ASSERT_TRUE(driver->TransmitMessages(Numbered(1), 1));
    Settle();
    EXPECT_NEAR(driver->GetTimeStampForMsg(ReadOut().at(0)), pc_seconds, 120);
    EXPECT_THAT(driver->GetCmdMessages(), IsEmpty());
}

TEST_F(Traffic, EveryCallReturnsWhileAnotherThreadClosesAndReopens) {
    Open();
    const auto keep_calling = [](auto call) {
        return std::jthread([call](const std::stop_token& stop) {
            for (int i = 0; i < 100'000 && !stop.stop_requested(); ++i) call();
        });
    };
    const std::jthread users[] = {
        keep_calling([&] { driver->TransmitMessages(Numbered(3), 1); }),
        keep_calling([&] { driver->WaitForRxMessagesWithTimeOut(1ms), ReadOut(); }),
        keep_calling([&] { driver->Info().GetComponentVersions(true), driver->GetTxQueueStatus(); }),
    };
    for (int i = 0; i < 10; ++i) {
        driver->CloseDevice();
        EXPECT_TRUE(driver->OpenDevice());
        EXPECT_TRUE(driver->EnableNetworkComm(true));
    }
}

}  // namespace
}  // namespace vyrdax::test
