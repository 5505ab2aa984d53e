// A direct write past the queue, while the transmit thread has part of a batch still to write.
#include <gmock/gmock.h>

#include <future>
#include <mutex>
#include <thread>

#include "driver/core/link.h"
#include "tests/support/eventually.h"

namespace vyrdax::test {
namespace {

// Takes a few bytes at each write, and stops taking any once it has taken its allowance. A write from the
// thread named `unlimited` takes a few bytes each time, whatever the allowance.
class TrickleTransport final : public cvyrdaxDevice {
public:
    static constexpr size_t kStep = 7;

    TrickleTransport() : cvyrdaxDevice(DeviceType::Talmo3, 1) {}
    ~TrickleTransport() override { TrickleTransport::Close(); }

    std::unique_ptr<cvyrdaxDevice> Clone() const override { return std::make_unique<TrickleTransport>(); }
    bool Open() override {
        SetOpen(true);
        return true;
    }
    void Close() override { SetOpen(false); }
    bool Purge() override { return true; }
    std::optional<size_t> Read(MutableByteView /*buffer*/) override { return 0; }
    bool Write(ByteView data) override { return WriteSome(data, 0ms) == data.size(); }

    std::optional<size_t> WriteSome(ByteView data, Milliseconds /*wait*/) override {
        const std::lock_guard lock(mutex_);
        if (fails) return std::nullopt;
        size_t count = std::min(data.size(), kStep);
        if (std::this_thread::get_id() != unlimited.load()) count = std::min(count, allowance);
        allowance -= std::min(allowance, count);
        written_.insert(written_.end(), data.begin(), data.begin() + static_cast<ptrdiff_t>(count));
        return count;
    }

    Bytes Written() const {
        const std::lock_guard lock(mutex_);
        return written_;
    }
    void Allow(size_t bytes) {
        const std::lock_guard lock(mutex_);
        allowance = bytes;
    }

    std::atomic<bool> fails = false;
    std::atomic<std::thread::id> unlimited{};

private:
    mutable std::mutex mutex_;
    size_t allowance = 0;
    Bytes written_;
};

class Listener final : public LinkListener {
    Milliseconds OnPass() override { return 10ms; }
    bool OnFrames(FrameSplitter& /*splitter*/, uint32_t /*channel*/) override { return false; }
    void OnSilence() override {}
    void OnReceiving(bool /*receiving*/) override {}
};

class DirectWrite : public testing::Test {
protected:
    static constexpr size_t kBegun = 5;

    void SetUp() override {
        auto owned = std::make_unique<TrickleTransport>();
        transport = owned.get();
        transport->Allow(kBegun);
        link.SetTransport(std::move(owned));
        ASSERT_EQ(link.Open(), std::nullopt);
        // The transmit thread begins the batch and is left with its rest.
        ASSERT_EQ(link.Queue().Push(kMainChannel, queued), TransmitQueue::Result::Queued);
        ASSERT_TRUE(Eventually([&] { return transport->Written().size() == kBegun; }));
    }
    void TearDown() override { link.Close(); }

    // From a thread whose writes the transport takes, a few bytes at a time.
    bool WriteNow(ByteView frame) {
        return std::async(std::launch::async,
                          [&] {
                              transport->unlimited = std::this_thread::get_id();
                              return link.WriteNow(frame);
                          })
            .get();
    }

    static Bytes Joined(std::initializer_list<ByteView> parts) {
        Bytes all;
        for (const ByteView part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    const Bytes queued = Bytes(300, 0xA1);
    const Bytes direct = Bytes(40, 0xD2);
    ErrorQueue errors;
    Listener listener;
    Link link{errors, listener};
    TrickleTransport* transport = nullptr;
};

// The direct write waits for the whole rest, goes after it and never inside it, and the queue goes on after
// it.
TEST_F(DirectWrite, GoesAfterTheWholeRestOfTheBatchThatTheThreadBegan) {
    ASSERT_TRUE(WriteNow(direct));
    EXPECT_EQ(transport->Written(), Joined({queued, direct}));

    const Bytes next = Bytes(30, 0xB3);
    transport->Allow(SIZE_MAX);
    ASSERT_EQ(link.Queue().Push(kMainChannel, next), TransmitQueue::Result::Queued);
    EXPECT_TRUE(link.Drain());
    EXPECT_EQ(transport->Written(), Joined({queued, direct, next}));
    EXPECT_THAT(errors.TakeAll(), testing::IsEmpty());
}

// Once a write has failed, the stream may end inside a frame: the direct write fails and writes nothing, also
// when the transport would take it.
TEST_F(DirectWrite, FailsAndWritesNothingOnceTheLinkIsCut) {
    transport->fails = true;
    ASSERT_TRUE(Eventually([&] { return errors.Count() != 0; }));
    transport->fails = false;

    EXPECT_FALSE(WriteNow(direct));
    EXPECT_EQ(transport->Written(), Bytes(queued.begin(), queued.begin() + kBegun));
    EXPECT_THAT(errors.TakeAll(), testing::ElementsAre(Error::SendFailed));
}

}  // namespace
}  // namespace vyrdax::test
