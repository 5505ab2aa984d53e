// The ISO 15765-2 channel against a peer played by the test, frame by frame.
#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

#include "protocols/iso15765/channel.h"
#include "protocols/iso15765/rx_message.h"
#include "tests/protocols/memory_pipe.h"
#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/iso15765_peer.h"

namespace vyrdax::test {
namespace {

using iso15765::FrameBytes;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr uint32_t kToNode = 0x10000123;
constexpr uint32_t kFromNode = 0x123;
constexpr FrameBytes kClearToSend = {0x30, 0, 0, 0, 0, 0, 0, 0};

Bytes Counting(size_t length) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    return bytes;
}

class Iso15765 : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(channel.Open()); }

    // Sends `message` as a peer does, with the frames of `bytes` out of a well-formed order.
    void Deliver(std::initializer_list<FrameBytes> frames) {
        for (const FrameBytes& frame : frames) pipe.Deliver(kFromNode, frame);
    }

    std::optional<Bytes> Received(Milliseconds timeout = 1000ms) {
        Bytes message;
        if (!channel.Receive(message, timeout)) return std::nullopt;
        return message;
    }

    // Transmits on another thread, and plays the node that takes the message.
    std::future<bool> TransmitAsync(const Bytes& message, Milliseconds timeout = 2000ms) {
        return std::async(std::launch::async,
                          [this, message, timeout] { return channel.Transmit(message, timeout); });
    }

    FastClock clock{2s};
    MemoryPipe pipe;
    CISO15765_2 channel{pipe, kToNode, kFromNode};
};

TEST_F(Iso15765, ShortMessagesGoOutAsOneSingleFrame) {
    ASSERT_TRUE(channel.Transmit(Counting(7), 0ms));
    EXPECT_THAT(pipe.NextSent().value(), ElementsAre(0x07, 1, 2, 3, 4, 5, 6, 7));
    ASSERT_TRUE(channel.Transmit({}, 0ms));
    EXPECT_THAT(pipe.NextSent().value(), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(pipe.LastSentId(), kToNode);
}

TEST_F(Iso15765, LongMessagesWaitForClearToSendAndNumberTheirFrames) {
    auto sent = TransmitAsync(Counting(8));
    EXPECT_THAT(pipe.NextSent().value(), ElementsAre(0x10, 0x08, 1, 2, 3, 4, 5, 6));
    Deliver({kClearToSend});
    EXPECT_THAT(pipe.NextSent().value(), ElementsAre(0x21, 7, 8, 0, 0, 0, 0, 0));
    EXPECT_TRUE(sent.get());

    const Bytes longest = Counting(4095);
    sent = TransmitAsync(longest);
    EXPECT_THAT(pipe.NextSent().value(), ElementsAre(0x1F, 0xFF, 1, 2, 3, 4, 5, 6));
    Deliver({kClearToSend});
    Bytes carried(longest.begin(), longest.begin() + 6);
    for (size_t frame = 0; carried.size() < longest.size(); ++frame) {
        const auto bytes = pipe.NextSent().value();
        ASSERT_EQ(bytes[0], 0x20 | ((frame + 1) & 0x0F)) << "frame " << frame;
        carried.insert(carried.end(), bytes.begin() + 1, bytes.end());
    }
    carried.resize(longest.size());
    EXPECT_EQ(carried, longest);
    EXPECT_TRUE(sent.get());
}

TEST_F(Iso15765, OnlyClearToSendWithoutLimitsLetsAMessageGo) {
    const struct {
        FrameBytes flow_control;
        const char* what;
    } refusals[] = {
        {{0x30, 0x08, 0x00}, "a block size"},
        {{0x30, 0x00, 0x05}, "a separation time"},
        {{0x31, 0x00, 0x00}, "wait"},
        {{0x32, 0x00, 0x00}, "overflow"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        auto sent = TransmitAsync(Counting(20), 500ms);
        ASSERT_EQ(pipe.NextSent().value()[0], 0x10);
        size_t reads = pipe.reads;
        Deliver({refusal.flow_control});
        ASSERT_TRUE(Eventually([&] { return pipe.reads > reads + 2; }));
        // The sender hears of the refusal only at its own time-out.
        EXPECT_EQ(sent.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        EXPECT_FALSE(sent.get());
        // What the late clearance would have released never goes out, and the next message starts afresh.
        reads = pipe.reads;
        Deliver({kClearToSend});
        ASSERT_TRUE(Eventually([&] { return pipe.reads > reads + 2; }));
        sent = TransmitAsync(Counting(9));
        EXPECT_THAT(pipe.NextSent().value(), ElementsAre(0x10, 0x09, 1, 2, 3, 4, 5, 6));
        Deliver({kClearToSend});
        EXPECT_THAT(pipe.NextSent().value(), ElementsAre(0x21, 7, 8, 9, 0, 0, 0, 0));
        EXPECT_TRUE(sent.get());
    }
}

// Any node may send frames that end a pass, a whole read of them at a time. The frames behind them are taken
// before the pipe is read again, and each read still gets a pass that runs to its transmission phase, which
// sends one consecutive frame: these count the reads.
TEST_F(Iso15765, FramesThatEndAPassNeitherPileUpNorHoldUpTheTransmission) {
    constexpr size_t kFloodedReads = 20;
    constexpr size_t kFrames = kFloodedReads + 4;
    const FrameBytes peers_first = {0x10, 0x0A, 1, 2, 3, 4, 5, 6};
    for (const FrameBytes hold : {FrameBytes{0x31}, FrameBytes{0x32}, FrameBytes{0x40}, FrameBytes{0xF5}}) {
        SCOPED_TRACE(int{hold[0]});
        auto sent = TransmitAsync(Counting(6 + 7 * kFrames));
        ASSERT_EQ(pipe.NextSent().value()[0], 0x10);
        std::vector<std::vector<FrameBytes>> reads{{hold, kClearToSend}};
        reads.insert(reads.end(), kFloodedReads, std::vector<FrameBytes>(20, hold));
        reads.push_back({hold, peers_first});
        pipe.DeliverPerRead(kFromNode, reads);
        // The clearance behind the first hold releases a frame in its read, and every flooded read one more;
        // the peer's first frame is answered in the read that brought it.
        for (size_t frame = 1; frame <= kFrames; ++frame) {
            if (frame == kFloodedReads + 2) {
                EXPECT_THAT(pipe.NextSent().value(), ElementsAreArray(kClearToSend));
            }
            ASSERT_EQ(pipe.NextSent().value()[0], 0x20 | (frame & 0x0F)) << "frame " << frame;
        }
        EXPECT_TRUE(sent.get());
        Deliver({{0x21, 7, 8, 9, 10}});
        EXPECT_EQ(Received().value(), Counting(10));
    }
}

TEST_F(Iso15765, AMessageTooLongForAFirstFrameIsRefused) {
    EXPECT_FALSE(channel.Transmit(Counting(4096), 100ms));
    EXPECT_EQ(pipe.SentCount(), 0u);
}

TEST_F(Iso15765, ReceivesWholeMessagesAndAnswersFirstFramesWithClearToSend) {
    Deliver({{0x03, 0xF3, 0x01, 0x55}});
    EXPECT_THAT(Received().value(), ElementsAre(0xF3, 0x01, 0x55));

    Deliver({{0x10, 0x0A, 1, 2, 3, 4, 5, 6}});
    EXPECT_THAT(pipe.NextSent().value(), ElementsAreArray(kClearToSend));
    Deliver({{0x21, 7, 8, 9, 10, 0xEE, 0xEE, 0xEE}});
    EXPECT_EQ(Received().value(), Counting(10));

    // One that came before anyone asked.
    const size_t reads = pipe.reads;
    Deliver({{0x01, 0x76}});
    ASSERT_TRUE(Eventually([&] { return pipe.reads > reads + 2; }));
    EXPECT_THAT(Received(0ms).value(), ElementsAre(0x76));
}

TEST_F(Iso15765, BadFramesNeverMakeAGoodMessage) {
    const FrameBytes first = {0x10, 20, 1, 2, 3, 4, 5, 6};
    const FrameBytes second = {0x21, 7, 8, 9, 10, 11, 12, 13};
    const FrameBytes third = {0x22, 14, 15, 16, 17, 18, 19, 20};
    const struct {
        std::vector<FrameBytes> frames;
        const char* what;
    } cases[] = {
        {{{0x08, 1, 2, 3, 4, 5, 6, 7}}, "a single frame longer than a frame"},
        {{{0x10, 0x07, 1, 2, 3, 4, 5, 6}, {0x21, 7}}, "a first frame of a short message"},
        {{second, third}, "consecutive frames without a first frame"},
        {{first, third, second}, "frames out of sequence"},
        {{first, second, second, third}, "a repeated frame"},
        {{{0x40, 1, 2}, {0xF1, 1}}, "frames of no type"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        for (const FrameBytes& frame : each.frames) pipe.Deliver(kFromNode, frame);
        EXPECT_FALSE(Received(100ms));
    }
    // Frames of another identifier are not even looked at.
    pipe.Deliver(kFromNode + 1, {0x02, 0xAA, 0xBB});
    EXPECT_FALSE(Received(100ms));

    // A new message starts from nothing, whatever came before it.
    Deliver({first, {0x03, 0xF4, 1, 2}});
    EXPECT_THAT(Received().value(), ElementsAre(0xF4, 1, 2));
}

TEST_F(Iso15765, ATimedOutReceptionIsAbandoned) {
    Deliver({{0x10, 0x0A, 1, 2, 3, 4, 5, 6}});
    EXPECT_FALSE(Received(100ms));
    Deliver({{0x21, 7, 8, 9, 10}});
    EXPECT_FALSE(Received(100ms));

    // Purge forgets a message that was never collected.
    Deliver({{0x01, 0x76}});
    const size_t reads = pipe.reads;
    channel.Transmit({}, 0ms);  // wakes the receive loop, which the time-out paused
    ASSERT_TRUE(Eventually([&] { return pipe.reads > reads + 2; }));
    channel.Purge();
    EXPECT_FALSE(Received(100ms));
}

TEST_F(Iso15765, ACloseLeavesThePipeAlone) {
    // A message that the peer refused fails at the close, not only at its sender's time-out.
    auto refused = TransmitAsync(Counting(30), 5000ms);
    ASSERT_TRUE(pipe.NextSent());
    const size_t before = pipe.reads;
    Deliver({{0x30, 0x08, 0x00}});
    ASSERT_TRUE(Eventually([&] { return pipe.reads > before + 2; }));
    channel.Close();
    EXPECT_EQ(refused.wait_for(std::chrono::milliseconds(500)), std::future_status::ready);
    EXPECT_FALSE(refused.get());
    ASSERT_TRUE(channel.Open());

    auto sent = TransmitAsync(Counting(30));
    ASSERT_TRUE(pipe.NextSent());
    channel.Close();
    EXPECT_FALSE(pipe.open);
    EXPECT_FALSE(sent.get());
    const size_t reads = pipe.reads;
    const size_t frames = pipe.SentCount();
    Deliver({kClearToSend});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pipe.reads, reads);
    EXPECT_EQ(pipe.SentCount(), frames);

    ASSERT_TRUE(channel.Open());
    Deliver({{0x01, 0x76}});
    EXPECT_THAT(Received().value(), ElementsAre(0x76));
}

// A node that answers at once, inside the channel's own transmit: a first frame with a clearance, and each
// whole message with that message.
class EchoingPipe final : public AnsweringPipe {
public:
    void SetEchoing(bool echoing) { echoing_ = echoing; }

private:
    void Answer(const DaxMessage& record) override {
        if (!echoing_) return;
        bool clear = false;
        const std::optional<Bytes> request = peer_.Take(iso15765::BytesOfFrame(record), clear);
        if (clear) Send(iso15765::MakeFrame(kFromNode, kClearToSend));
        if (request) {
            for (const FrameBytes& frame : Iso15765Peer::FramesOf(*request))
                Send(iso15765::MakeFrame(kFromNode, frame));
        }
    }

    std::atomic<bool> echoing_ = true;
    Iso15765Peer peer_;
};

// Moves its time on by an hour whenever a loop tells it that it is idle while the node has nothing to send,
// which runs out every wait there is.
class IdleSkippingClock final : public Clock {
public:
    explicit IdleSkippingClock(EchoingPipe& pipe) : pipe_(pipe), previous_(ReplaceClock(this)) {}
    ~IdleSkippingClock() override { ReplaceClock(previous_); }
    IdleSkippingClock(const IdleSkippingClock&) = delete;
    IdleSkippingClock& operator=(const IdleSkippingClock&) = delete;

    TimePoint Now() override { return Clock::Now() + Duration(skipped_.load()); }
    bool Idle() override {
        if (!pipe_.Quiet()) return false;
        skipped_ += Duration(1h).count();
        return true;
    }
    bool Skipped() const { return skipped_ > 0; }

private:
    EchoingPipe& pipe_;
    std::atomic<Duration::rep> skipped_ = 0;
    Clock* previous_;
};

// The receive loop tells the clock when it holds nothing and has nothing queued, so that a test's clock can
// end at once a wait that only time can answer, and never one whose answer is on its way.
class Iso15765Idle : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(channel.Open()); }

    EchoingPipe pipe;
    IdleSkippingClock clock{pipe};
    CISO15765_2 channel{pipe, kToNode, kFromNode};
};

TEST_F(Iso15765Idle, NoWaitRunsOutWhileAFrameIsQueuedOrInHand) {
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        for (const size_t length : {size_t{3}, size_t{40}}) {
            const Bytes request = Counting(length);
            ASSERT_TRUE(channel.Transmit(request, 1000ms));
            Bytes answer;
            ASSERT_TRUE(channel.Receive(answer, 1000ms));
            ASSERT_EQ(answer, request);
        }
    }
    EXPECT_TRUE(clock.Skipped());
}

TEST_F(Iso15765Idle, AWaitThatOnlyTimeCanAnswerEndsOnceTheLoopIsIdle) {
    pipe.SetEchoing(false);
    const auto start = std::chrono::steady_clock::now();
    Bytes answer;
    EXPECT_FALSE(channel.Receive(answer, 20s));
    // No clearance comes: the flow control's deadline runs out, then the sender's.
    EXPECT_FALSE(channel.Transmit(Counting(40), 20s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(Iso15765RxMessage, PutsOneIdentifiersMessageTogether) {
    CISO15765_2RxMessage message(0x7E8);
    const uint8_t first[] = {0x10, 0x09, 1, 2, 3, 4, 5, 6};
    const uint8_t next[] = {0x21, 7, 8, 9};
    EXPECT_FALSE(message.AddFrame(0x7E9, first));
    EXPECT_FALSE(message.AddFrame(0x7E8, first));
    EXPECT_TRUE(message.AddFrame(0x7E8, next));
    EXPECT_EQ(Bytes(message.GetData().begin(), message.GetData().end()), Counting(9));

    const uint8_t single[] = {0x02, 0xAB, 0xCD};
    EXPECT_TRUE(message.AddFrame(0x7E8, single));
    EXPECT_THAT(message.GetData(), ElementsAre(0xAB, 0xCD));
    // A device's frame: the identifier in bits 2 to 12, the count in byte 4, the data from byte 6.
    const uint8_t device_frame[] = {0x7E8 << 2 & 0xFF, 0x7E8 >> 6, 0, 0, 3, 0, 0x02, 0x11, 0x22};
    EXPECT_TRUE(message.AddDeviceFrame(device_frame));
    EXPECT_THAT(message.GetData(), ElementsAre(0x11, 0x22));
    EXPECT_FALSE(message.AddFrame(0x7E8, next));
    // A single frame that promises more than it brings is no message, and leaves none of the last one.
    const uint8_t short_single[] = {0x07, 0x33};
    EXPECT_FALSE(message.AddFrame(0x7E8, short_single));
    // A consecutive frame out of turn ends the message: one before it was lost.
    const uint8_t third[] = {0x22, 7, 8, 9};
    EXPECT_FALSE(message.AddFrame(0x7E8, first));
    EXPECT_FALSE(message.AddFrame(0x7E8, third));
    EXPECT_FALSE(message.AddFrame(0x7E8, next));
}

}  // namespace
}  // namespace vyrdax::test
