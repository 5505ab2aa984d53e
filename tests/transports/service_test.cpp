// The device service's client against the stand-in service.
#include <gmock/gmock.h>

#include "messages/wire/reports.h"
#include "platform/log/text_log.h"
#include "platform/text/serial_number.h"
#include "sim/application.h"
#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/simulation.h"
#include "transports/service/service_device.h"
#include "transports/service/service_finder.h"

namespace vyrdax {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Reply = std::optional<std::string>;

class Service : public testing::Test {
protected:
    void Replace(std::string command, Reply replacement) {
        simulation.Service().Tamper([=](std::string_view asked, Reply& reply) {
            if (asked == command) reply = replacement;
        });
    }

    std::unique_ptr<DravikNexd::Device> OpenTransport() {
        auto transport = std::make_unique<DravikNexd::Device>(simulation.Record());
        EXPECT_TRUE(transport->Open());
        return transport;
    }

    bool HasLinks(size_t count) {
        return test::Eventually([&] { return simulation->LinkCount() == count; });
    }

    test::Simulation simulation;
    DravikNexdFinder finder;
    Bytes buffer = Bytes(64);
};

TEST_F(Service, AListLineBecomesARecord) {
    Replace("find", "Q8A1B2 127.0.0.9 0xC350");
    const auto found = finder.FindDevices({}, 9);
    ASSERT_TRUE(found && found->size() == 1);
    const DaxDevice expected{.deviceType = 15,
                             .serialNumber = SerialNumberFromString("Q8A1B2"),
                             .clientLimit = 1,
                             .flags = 16,
                             .ipv4Address = {127, 0, 0, 9},
                             .tcpPort = 50000};
    EXPECT_EQ(AsText(BytesOf(found->front())), AsText(BytesOf(expected)));
}

TEST_F(Service, AMalformedListFailsTheWholeSearch) {
    const std::string good = "Q80001 127.0.0.1 1";
    const std::pair<std::string, std::optional<size_t>> cases[] = {
        {"", 0},
        {"ZZ0001 127.0.0.1 1\n" + good, 1},
        {good + "\n" + good + "\n" + good, 2},
        {good + "\n", std::nullopt},
        {good + "\n" + good + "\n" + good + "\nQ80002", std::nullopt},
        {"Q80001  127.0.0.1 1", std::nullopt},
        {"Q80001 nowhere 1", std::nullopt},
        {"Q80001 127.0.0.1 " + std::string(512 - good.size(), '0') + "1", 1},
        {"Q80001 127.0.0.1 " + std::string(513 - good.size(), '0') + "1", std::nullopt},
        // A port that is not all number, or out of range, would reach some other port.
        {"Q80001 127.0.0.1 1x", std::nullopt},
        {"Q80001 127.0.0.1 65536", std::nullopt},
        {"Q80001 127.0.0.1 -1", std::nullopt},
        {"Q80001 127.0.0.1 0", std::nullopt},
    };
    for (const auto& [list, count] : cases) {
        Replace("find", list);
        const auto found = finder.FindDevices({}, 2);
        EXPECT_EQ(found ? std::optional(found->size()) : std::nullopt, count) << list;
    }
}

TEST_F(Service, EachLossReturnAndMismatchIsReportedOnce) {
    Logger::Instance().Problems().Clear();
    simulation.Service().Stop();
    EXPECT_FALSE(finder.FindDevices({}, 9));
    EXPECT_FALSE(finder.FindDevices({}, 9));
    simulation.Service().Start();
    for (const auto& [version, accepted] :
         {std::pair{"2", true}, {"0x3", true}, {"1", false}, {"000002", false}}) {
        Replace("version", version);
        EXPECT_EQ(finder.FindDevices({}, 9).has_value(), accepted) << version;
    }
    EXPECT_THAT(Logger::Instance().Problems().Entries(),
                ElementsAre(HasSubstr("Lost contact"), HasSubstr("Restored contact"),
                            HasSubstr("out of date"), HasSubstr("Lost contact")));
}

TEST_F(Service, RequestsAreTheAgreedBytes) {
    os::SocketHandle server(os::SocketType::Udp);
    ASSERT_TRUE(server.Bind({os::kLoopback}));
    const test::FastClock impatient(1ms);
    EXPECT_FALSE(DravikNexd::Device(DeviceType::Talmo3, 1, *server.GetLocalAddress()).Open());
    EXPECT_EQ(AsText(buffer).substr(0, server.Receive(buffer).value()), "2 open");
}

TEST_F(Service, AMalformedOpenReplyLeavesTheTransportClosed) {
    DravikNexd::Device transport(simulation.Record());
    for (const char* reply : {"", "127.0.0.1", "127.0.0.1 1 2", "nowhere 1", "127.0.0.1 0"}) {
        Replace("open", reply);
        EXPECT_FALSE(transport.Open()) << reply;
    }
    EXPECT_EQ(transport.Read(buffer), std::nullopt);
    EXPECT_FALSE(transport.Write(buffer));
    EXPECT_EQ(transport.UpdateNetworkCommCount(true), std::nullopt);
}

TEST_F(Service, BytesTravelBothWaysAndACloneReachesTheSameDevice) {
    auto first = OpenTransport();
    EXPECT_EQ(first->Read(buffer), 0u);
    const auto clone = first->Clone();
    EXPECT_FALSE(clone->IsOpen());
    EXPECT_THAT(clone->GetDescription(), HasSubstr("Talmo3 Q80001"));

    // What was written last before a close still arrives.
    ASSERT_TRUE(first->Write(KeepAliveFrame().View()));
    first.reset();
    ASSERT_TRUE(clone->Open());
    EXPECT_EQ(simulation->Get<sim::Application>()->Count(Command::KeepAlive), 1u);

    ASSERT_TRUE(HasLinks(1));
    simulation->Send(AsBytes("hello"));
    ASSERT_TRUE(clone->WaitForData(30s));
    EXPECT_EQ(AsText(buffer).substr(0, clone->Read(buffer).value()), "hello");
}

TEST_F(Service, AnEndedStreamIsSilentAndABrokenOneFails) {
    const auto transport = OpenTransport();
    ASSERT_TRUE(HasLinks(1));
    simulation->DropLink();
    ASSERT_TRUE(transport->WaitForData(30s));
    EXPECT_EQ(transport->Read(buffer), 0u);
    EXPECT_FALSE(transport->WaitForData(1ms)) << "a reader would spin";
    transport->InterruptWait();
    EXPECT_FALSE(transport->WaitForData(kForever));

    transport->Close();
    ASSERT_TRUE(transport->Open() && HasLinks(1));
    simulation->DropLink(sim::Hangup::Abrupt);
    ASSERT_TRUE(transport->WaitForData(30s));
    EXPECT_EQ(transport->Read(buffer), std::nullopt);
}

TEST_F(Service, AWriteThatTheServiceNeverTakesFailsInsteadOfHanging) {
    simulation->SetStalled(true);
    const auto transport = OpenTransport();
    ASSERT_TRUE(transport->Write(KeepAliveFrame().View()));
    const auto arrived = [&] { return simulation->Get<sim::Application>()->Count(Command::KeepAlive) == 1; };
    {
        const test::FastClock impatient(20ms);
        EXPECT_FALSE(transport->Write(Bytes(64 << 20)));
    }
    EXPECT_FALSE(arrived());
    simulation->SetStalled(false);
    EXPECT_TRUE(test::Eventually(arrived));
}

TEST_F(Service, OnlyTheLastClientSwitchesTrafficOff) {
    const auto a = OpenTransport();
    const auto b = OpenTransport();
    const struct {
        DravikNexd::Device& client;
        bool enable, sends;
        uint64_t count;
    } steps[] = {{*a, false, true, 0}, {*a, true, true, 1},   {*a, true, true, 1}, {*b, false, false, 1},
                 {*b, true, true, 2},  {*a, false, false, 1}, {*b, false, true, 0}};
    for (const auto& step : steps) {
        EXPECT_EQ(step.client.UpdateNetworkCommCount(step.enable), step.sends) << &step - steps;
        EXPECT_EQ(a->LoadNumber("com"), step.count) << &step - steps;
    }
}

TEST_F(Service, AFailedRecountGivesTheLockBack) {
    const auto a = OpenTransport();
    const auto b = OpenTransport();
    for (const char* command : {"load", "store"}) {
        std::vector<std::string> asked;
        simulation.Service().Tamper([&](std::string_view request, Reply& reply) {
            asked.emplace_back(request);
            if (request == command) reply = std::string(21, '1');
        });
        EXPECT_EQ(a->UpdateNetworkCommCount(true), std::nullopt);
        simulation.Service().Tamper(nullptr);
        EXPECT_EQ(asked.back(), "unlock");
    }

    ASSERT_EQ(b->Lock("com", 600s), true);
    EXPECT_FALSE(a->Unlock("com"));
    EXPECT_EQ(a->UpdateNetworkCommCount(true), std::nullopt);
    ASSERT_EQ(b->Lock("com", 0ms), true);
    EXPECT_EQ(a->UpdateNetworkCommCount(true), true) << "the lease has run out";
}

}  // namespace
}  // namespace vyrdax
