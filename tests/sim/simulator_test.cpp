// The simulated device as a host sees it, through the real service transport and the codec alone.
#include <gmock/gmock.h>

#include <future>

#include "firmware/images/image_facts.h"
#include "messages/handshake/challenge_response.h"
#include "messages/wire/message_frame.h"
#include "platform/time/calendar.h"
#include "sim/topics/load.h"
#include "sim/topics/settings_store.h"
#include "sim/topics/versions.h"
#include "tests/support/development_bundle.h"
#include "tests/support/eventually.h"
#include "tests/support/simulation.h"
#include "transports/service/service_device.h"

namespace vyrdax::sim {
namespace {

class Host {
public:
    explicit Host(const DaxDevice& record) : transport_(record) { EXPECT_TRUE(transport_.Open()); }

    void Write(ByteView bytes) { EXPECT_TRUE(transport_.Write(bytes)); }

    // The next frame that is no heartbeat; its data lasts until the next call.
    Frame Next() {
        const Deadline deadline(60s);
        while (!deadline.Expired()) {
            if (const auto frame = splitter_.Next()) {
                if (!frame->Is(Command::Heartbeat)) return *frame;
            } else {
                splitter_.Commit(transport_.Read(splitter_.Room()).value());
            }
        }
        throw std::runtime_error("the device says nothing");
    }

    Bytes Ask(Command command, ByteView data = {}) {
        Write(EncodeCommand(command, data));
        const Frame answer = Next();
        EXPECT_TRUE(answer.Is(command));
        return {answer.data.begin(), answer.data.end()};
    }

    // Returns once the device has dealt with all that was written, and expects that it had nothing to say.
    void Settle() { Ask(Command::Time); }

    void GoOnline() {
        Write(EncodeCommand(Command::Traffic, TrafficSwitch{.on = true}.Encode()));
        Settle();
    }

    void Transmit(const BusFrame& frame) {
        Bytes bytes(kMaxFrameSize);
        bytes.resize(EncodeTransmit(frame.Record(), {static_cast<uint16_t>(frame.Network())}, bytes));
        Write(bytes);
    }

    BusFrame Receive() {
        const Frame frame = Next();
        DaxMessage record;
        if (frame.kind != Frame::Kind::Message || !DecodeMessage(Direction::ToHost, frame.data, record)) {
            throw std::runtime_error("not a message");
        }
        return BusFrame(record);
    }

private:
    DravikNexd::Device transport_;
    FrameSplitter splitter_{Direction::ToHost};
};

TEST(Simulator, ADeviceProvesItselfWithTheKeysOfTheOptions) {
    const test::Simulation simulation{"Talmo3", "Talmo2"};
    for (const size_t index : {0, 1}) {
        Host host(simulation.Record(index));
        const uint64_t identity = ByteReader(host.Ask(Command::Identity)).U64Le().value();
        EXPECT_EQ(static_cast<uint32_t>(identity), simulation[index].SerialNumber());
        DeviceChallengeResponse handshake(identity, simulation[index].Port().GetModelId());
        EXPECT_TRUE(
            handshake.CheckResponse(host.Ask(Command::Challenge, handshake.MakeRandomChallenge().value())));
    }
}

TEST(Simulator, ChipsRunTheVersionsOfTheDevelopmentBundle) {
    const test::Simulation simulation;
    test::LoadDevelopmentBundle();
    Host host(simulation.Record());
    host.Write(EncodeCommand(ExtendedCommand::ComponentVersions));
    EXPECT_EQ(DecodeComponentVersions(host.Next().data),
              GetChipFirmwareVersions(simulation->Port().GetFirmwareChipIds()));
}

TEST(Simulator, AFrameIsEchoedAndHeardByEveryOtherDeviceThatHasItsNetwork) {
    const test::Simulation simulation{"Talmo3", "Talmo3", "Mendo2"};
    Host sender(simulation.Record(0)), twin(simulation.Record(1)), mendo(simulation.Record(2));
    sender.Transmit(CanFrame(DAX_NETWORK_HS_CAN, 1, {}));  // traffic is still off
    for (Host* host : {&twin, &mendo}) host->GoOnline();
    sender.Settle();
    sender.GoOnline();

    const Bytes payload(64, 0xAA);
    simulation->Get<DeviceClock>()->Set(0s);
    sender.Transmit(CanFrame(DAX_NETWORK_HS_CAN2, 2, payload));
    sender.Transmit(CanFrame(534, 3, {}));
    sender.Transmit(CanFrame(DAX_NETWORK_HS_CAN, 4, {}));
    const std::pair<Host*, std::vector<uint32_t>> expected[] = {
        {&sender, {2, 3, 4}}, {&twin, {2, 3, 4}}, {&mendo, {2, 4}}};
    for (const auto& [host, identifiers] : expected) {
        for (const uint32_t identifier : identifiers) {
            const BusFrame frame = host->Receive();
            const DaxMessage& record = frame.Record();
            EXPECT_EQ(record.arbitrationId, identifier);
            EXPECT_EQ(AsText(frame.Payload()), identifier == 2 ? AsText(payload) : "");
            EXPECT_EQ((record.status & DAX_STATUS_TRANSMITTED) != 0, host == &sender);
            const bool early = JoinTicks({record.hardwareTimeLow, record.hardwareTimeHigh}) < kTicksPerHour;
            EXPECT_EQ(early, host == &sender) << "each device stamps by its own clock";
        }
    }
}

TEST(Simulator, SettingsApplyWhenWholeAndOutlastARestartOnlyWhenStored) {
    const test::Simulation simulation;
    Host host(simulation.Record());
    const Bytes factory = host.Ask(Command::ReadSettingsExtended);
    Bytes block = factory;
    std::fill_n(block.begin(), 600, 7);
    for (const bool store : {false, true}) {
        host.Ask(Command::WriteSettings, SettingsPiece{true, 600, 0, ByteView(block).first(512)}.Encode());
        EXPECT_EQ(host.Ask(Command::ReadSettings), factory);
        host.Ask(Command::WriteSettings,
                 SettingsPiece{true, 600, 512, ByteView(block).subspan(512, 88)}.Encode());
        EXPECT_EQ(host.Ask(Command::ReadSettings), block);
        if (store) host.Ask(Command::StoreSettings);
        simulation->Restart();
        EXPECT_EQ(host.Ask(Command::ReadSettings), store ? block : factory);
    }
}

TEST(Simulator, LoadNeitherSkipsNorRepeatsWhileTheHostLagsBehind) {
    constexpr uint64_t kFrames = 400'000;
    const test::Simulation simulation;
    Host host(simulation.Record());
    host.GoOnline();
    simulation->Get<Load>()->Start({.frames = kFrames, .can_fd_every = 10});
    ASSERT_TRUE(test::Eventually([&] { return simulation->Backlog() != 0; }));
    for (uint64_t number = 0; number < kFrames; ++number) {
        const BusFrame frame = host.Receive();
        if (ByteReader(frame.Payload()).U64Le() != number ||
            frame.Payload().size() != (number % 10 == 9 ? 64 : 8)) {
            FAIL() << "frame " << number;
        }
    }
    host.Settle();
}

TEST(Simulator, LoadReachesEveryModelThatHasHsCanAndNoOther) {
    // The Quarrin lists no networks of its own: its units have HS CAN.
    for (const auto& [model, has_hs_can] :
         {std::pair{"ZebTarn2", false}, {"Quarrin", true}, {"Talmo3", true}}) {
        SCOPED_TRACE(model);
        const test::Simulation simulation{model};
        Host host(simulation.Record());
        host.GoOnline();
        simulation->Get<Load>()->Start({.frames = 100});
        if (has_hs_can) {
            EXPECT_TRUE(test::Eventually([&] { return simulation->Get<Load>()->SentCount() != 0; }));
            continue;
        }
        // The load's first step was due before this task, which runs after it.
        std::promise<void> stepped;
        simulation->After({}, [&] { stepped.set_value(); });
        stepped.get_future().wait();
        host.Settle();  // the answer comes with no frame before it
        EXPECT_EQ(simulation->Get<Load>()->SentCount(), 0u);
    }
}

// A device on a link that is a pair of plain calls.
class BareDevice : public testing::Test, public Link {
protected:
    BareDevice() { device.Attach(*this); }
    ~BareDevice() override { device.Detach(*this); }

    void Send(Channel channel, ByteView bytes) override { heard[channel].append(AsText(bytes)); }

    std::string Exchange(ByteView bytes, Channel channel = kMainChannel) {
        device.Receive(*this, channel, bytes);
        return std::exchange(heard[channel], {});
    }

    Simulator simulator;
    Device& device = simulator.Add({.link = "", .channels = 2});
    std::map<Channel, std::string> heard;
    const Bytes ask = EncodeCommand(Command::NetworkEnables);
    const std::string answer{AsText(EncodeReply(Command::NetworkEnables))};
};

TEST_F(BareDevice, APersonalityTakesOverOneChannelFromTheVeryNextByte) {
    struct Parrot : Personality {
        void Receive(const Peer& from, ByteView bytes) override { from.Send(bytes); }
    };
    device.Get<Application>()->On(Command::EnterBootloader, [&](const Request& request) {
        device.SetPersonality(std::make_shared<Parrot>(), request.from.channel);
    });
    const auto bytes =
        ByteWriter().Append(ask).Append(EncodeCommand(Command::EnterBootloader)).Append(AsBytes("hi"));
    EXPECT_EQ(Exchange(bytes.View(), 1), answer + "hi");
    EXPECT_EQ(Exchange(ask, 1), AsText(ask));
    EXPECT_EQ(Exchange(ask, 0), answer);
    EXPECT_EQ(Exchange(ask, 2), "");
    device.Restart();
    EXPECT_EQ(Exchange(ask, 1), answer);
}

TEST_F(BareDevice, RefusesWhatItDoesNotKnowAndCanBeMadeToMisbehave) {
    const auto unknown = Command{0x7F};
    EXPECT_EQ(Exchange(EncodeCommand(unknown)), AsText(EncodeRefusal(unknown, CommandStatus::Unsupported)));
    device.SetSilent(true);
    EXPECT_EQ(Exchange(ask), "");
    device.SetSilent(false);
    device.Tamper([](Bytes& bytes) { bytes.resize(1); });
    EXPECT_EQ(Exchange(ask), "\xAA");
}

}  // namespace
}  // namespace vyrdax::sim
