#include "bootloaders/link/device_transport_layer.h"
#include "tests/bootloaders/bench.h"
#include "tests/bootloaders/scripted_device.h"

namespace vyrdax::test {
namespace {

using DravikBootloaderCommands::CTxCommandFrame;
using DravikBootloaderCommands::CTxDataFrame;
using testing::AllOf;
using testing::Ge;
using testing::Le;

constexpr Framing kEven{};
constexpr Framing kOdd{.parity = Parity::Odd};
constexpr Framing kZynq{Parity::Odd, ZynqForm::Plain};
constexpr Framing kWrapped{Parity::Odd, ZynqForm::Wrapped};

TEST(Framing, RequestsHaveTheBytesThatTheChipsExpect) {
    const struct {
        Framing framing;
        uint16_t id;
        Bytes payload;
        Bytes expected;
    } cases[] = {
        {kEven, 39, {0x12}, {0xAA, 0x27, 0, 2, 0, 0x12, 0x55}},
        {kEven, 0x137, {1, 2}, {0xAA, 0x37, 1, 2, 0, 1, 2}},
        {kOdd, 0x37, {1, 2, 3, 4}, {0xAA, 0x37, 0, 5, 0, 1, 2, 3, 4, 0x55}},
        {kOdd, 0x37, {0x14, 2, 3}, {0xAA, 0x37, 0, 3, 0, 0x14, 2, 3}},
        {kZynq, 43, {0x15}, {0xAA, 0x2B, 0, 1, 0, 0x15}},
        {kZynq, 43, {0x14, 0, 0, 0, 1, 2, 3, 0x80}, {0xAA, 0x2B, 0, 9, 0, 0x14, 1, 0, 0, 0, 1, 2, 3, 0x80}},
        {kZynq,
         43,
         {0x14, 0, 0, 0, 1, 2, 3, 4, 5},
         {0xAA, 0x2B, 0, 11, 0, 0x14, 0, 0, 0, 0, 1, 2, 3, 4, 5, 0x55}},
        {kWrapped, 43, {0x15}, {0xAA, 0x0B, 0x0B, 0, 0xE8, 0x2B, 0, 1, 0, 0x15}},
        {kWrapped, 43, {0x16, 0}, {0xAA, 0x0B, 0x0D, 0, 0xE8, 0x2B, 0, 3, 0, 0x16, 0, 0x55}},
    };
    for (const auto& [framing, id, payload, expected] : cases) {
        EXPECT_EQ(EncodeRequest(CTxDataFrame(id, payload), framing), expected);
    }
}

TEST(Framing, ALengthThatDoesNotFitItsFieldIsRefused) {
    for (const auto& [framing, largest] : {std::pair{kEven, 65534}, {kOdd, 65535}, {kWrapped, 65525}}) {
        EXPECT_TRUE(EncodeRequest(CTxDataFrame(1, Bytes(largest)), framing));
        EXPECT_FALSE(EncodeRequest(CTxDataFrame(1, Bytes(largest + 1)), framing));
    }
}

class TransportLayer : public testing::Test {
protected:
    TransportLayer() { link.Open(); }

    TransactResult Transact() { return link.Transact(CTxCommandFrame(0x12, 39), response, 200ms); }

    SleepDrivenClock clock;
    ScriptedDevice device;
    CDravikMendoBootLoaderUSBTransportLayer link{&device};
    BootloaderResponse response;
};

TEST_F(TransportLayer, FindsTheReplyInTheStream) {
    using enum TransactResult;
    const struct {
        std::deque<Bytes> reads;
        TransactResult result;
        Bytes data;
    } cases[] = {
        {{{0xAA, 0x77, 0, 0}}, Accepted, {}},
        {{{0, 0xAA, 0x41, 0xAA, 0x7F, 2, 0, 0x10, 0x20}}, Rejected, {0x10, 0x20}},
        {{{0xAA, 0x77, 1}, {1}, Bytes(257, 0xAA)}, Accepted, Bytes(257, 0xAA)},
        {{{0xAA, 0xAA, 0x77, 0, 0}}, NoReply, {}},
        // Neither a cut reply nor a second one is left to answer the next request.
        {{{0xAA, 0x77, 9, 0, 1}}, NoReply, {}},
        {{{0xAA, 0x7F, 0, 0, 0xAA, 0x77, 0, 0}}, Rejected, {}},
        {{}, NoReply, {}},
    };
    for (const auto& [reads, result, data] : cases) {
        device.reads = reads;
        response = {};
        EXPECT_EQ(Transact(), result);
        EXPECT_EQ(response.data, data);
    }
}

TEST_F(TransportLayer, SilenceEndsInBoundedTimeWithThePurgeOfTheLine) {
    EXPECT_THAT(TimeOf([&] { EXPECT_EQ(Transact(), TransactResult::NoReply); }), AllOf(Ge(200ms), Le(610ms)));
    EXPECT_GE(device.purges, 1u);
}

TEST_F(TransportLayer, AWriteIsRetriedUntilTheTimeOut) {
    device.refusals = 100;
    device.answers = {{0xAA, 0x77, 0, 0}};
    EXPECT_EQ(Transact(), TransactResult::Accepted);

    device.refusals = SIZE_MAX;
    EXPECT_EQ(TimeOf([&] { EXPECT_EQ(Transact(), TransactResult::SendFailed); }), 200ms);
    EXPECT_EQ(device.written.size(), 1u);

    link.SetDevice(nullptr);
    EXPECT_FALSE(link.Open());
    EXPECT_EQ(Transact(), TransactResult::SendFailed);
}

TEST_F(TransportLayer, AZynqChipGetsTenSecondsForASector) {
    Talmo2ZynqBootloaderTransportLayer zynq(&device, false);
    ASSERT_TRUE(zynq.Send(CTxDataFrame(43, {0x14, 0, 0, 0, 0, 0, 0, 0}), 1ms));
    EXPECT_GE(TimeOf([&] { zynq.Receive(response, 1ms); }), 10s);
}

}  // namespace
}  // namespace vyrdax::test
