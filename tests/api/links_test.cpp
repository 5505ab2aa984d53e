// Every kind of link, through the C interface. A new kind needs only its row.
#include <string>

#include "sim/topics/load.h"
#include "tests/api/api_fixture.h"
#include "tests/support/network_namespace.h"

namespace vyrdax::test {
namespace {

struct LinkCase {
    const char* link;
    const char* model;
};

constexpr LinkCase kLinks[] = {
    {"service", "ZebA2B"}, {"tcp", "ZebA2B"},  {"ethernet", "ZebA2B"},
    {"com", "Talmo2"},     {"d2xx", "ZebA2B"}, {"d3xx", "ZebA2B"},
};

std::string NameOf(const testing::TestParamInfo<LinkCase>& row) {
    return row.param.link;
}

class OverLink : public ApiTest, public testing::WithParamInterface<LinkCase> {
protected:
    static constexpr size_t kDevice = 1;

    // Returns when the frames have come back as transmitted.
    static void Exchange(DaxHandle handle, uint32_t count) {
        std::vector<DaxMessage> frames;
        for (uint32_t id = 0; id < count; ++id) frames.push_back({.dataLength = 8, .arbitrationId = id});
        ASSERT_EQ(vyrdaxTxMessages(handle, frames.data(), DAX_NETWORK_HS_CAN, count), 1);
        const auto echoes = Receive(handle, count);
        ASSERT_EQ(echoes.size(), count);
        for (uint32_t id = 0; id < count; ++id) ASSERT_EQ(echoes[id].arbitrationId, id);
    }

    void SetUp() override {
        ApiTest::SetUp();
        if (sim::LinkKindNamed(GetParam().link).needs_private_network && !IsolateNetwork()) return;
        simulation.Add({.model = GetParam().model, .link = GetParam().link});
    }

    SettlingClock settling{simulation};
};

TEST_P(OverLink, ADeviceIsFoundOpenedAndExchangesTraffic) {
    const DaxHandle handle = Open(kDevice);
    Exchange(handle, 500);

    constexpr size_t kFrames = 5'000;
    simulation[kDevice].Get<sim::Load>()->Start({.frames = kFrames});
    const auto received = Receive(handle, kFrames);
    ASSERT_EQ(received.size(), kFrames);
    for (size_t i = 0; i < kFrames; ++i) ASSERT_EQ(ByteReader(received[i].data).U64Le(), i);
    EXPECT_THAT(QueuedErrors(handle), testing::IsEmpty());

    EXPECT_EQ(vyrdaxClosePort(handle, nullptr), 1);
    Exchange(Open(kDevice), 1);
}

TEST_P(OverLink, AnUnpluggedDeviceIsReportedAndCanBeOpenedWhenItReturns) {
    const DaxHandle handle = Open(kDevice);
    simulation[kDevice].Vanish();
    EXPECT_TRUE(Eventually([&] { return vyrdaxWaitForRxMessagesWithTimeOut(handle, 0) == -1; }));
    EXPECT_THROW(simulation.Record(kDevice), std::runtime_error);
    vyrdaxFreeObject(handle);

    simulation[kDevice].Return();
    Exchange(Open(kDevice), 1);
}

INSTANTIATE_TEST_SUITE_P(Links, OverLink, testing::ValuesIn(kLinks), NameOf);

}  // namespace
}  // namespace vyrdax::test
