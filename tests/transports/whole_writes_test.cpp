// The writers that send one request at a time: a frame goes out whole, or nothing follows the part that went.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "sim/environment.h"
#include "sim/usb/bridge_nodes.h"
#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/pty_peer.h"
#include "tests/support/watched_tty.h"
#include "transports/serial/serial_port.h"
#include "transports/service/service_device.h"
#include "transports/tcp/tcp_device.h"
#include "transports/usb/d2xx_device.h"

namespace vyrdax::test {
namespace {

using std::chrono::steady_clock;

// Neither occurs in a pattern, whose neighbouring bytes always differ.
const Bytes kNextFrame(100, 0x5A);
const Bytes kMarker(16, 0xA5);

// A writer and the device's end of its stream, which the test reads at its own pace or not at all.
class Line {
public:
    virtual ~Line() = default;
    virtual bool Write(ByteView frame) = 0;
    // Ends the host's stream, once the device has had what the transport held, and begins another.
    virtual bool Reopen() = 0;
    // One read at the device's end, which waits a little for something to come.
    virtual size_t Take(MutableByteView room) = 0;
};

// The device's end is a listener, and each stream is read to its end before the next is taken.
class SocketLine : public Line {
public:
    SocketLine() { EXPECT_TRUE(listener_.Bind({os::kLoopback}) && listener_.Listen()); }

    size_t Take(MutableByteView room) override {
        if (!stream_) {
            if (listener_.PollReadable(10ms) == true) stream_ = listener_.Accept();
            return 0;
        }
        if (stream_->PollReadable(10ms) != true) return 0;
        const auto count = stream_->ReceiveWaiting(room);
        if (count == 0u) stream_.reset();
        return count.value_or(0);
    }

protected:
    uint16_t Port() { return listener_.GetLocalAddress().value().port; }

private:
    os::SocketHandle listener_{os::SocketType::Tcp};
    std::optional<os::SocketHandle> stream_;
};

class TcpLine final : public SocketLine {
public:
    TcpLine()
        : transport_(
              {.portHandle = 9999, .serialNumber = 77, .ipv4Address = {127, 0, 0, 1}, .tcpPort = Port()}) {
        EXPECT_TRUE(transport_.Open());
    }
    bool Write(ByteView frame) override { return transport_.Write(frame); }
    bool Reopen() override {
        transport_.Close();
        return transport_.Open();
    }

private:
    DravikTCPDevice transport_;
};

// A device service that only answers the request for a stream.
class ServiceLine final : public SocketLine {
public:
    ServiceLine() {
        EXPECT_TRUE(requests_.Bind({os::kLoopback}));
        transport_.emplace(DeviceType::ZebA2B, 77, requests_.GetLocalAddress().value());
        answers_ = std::jthread([this](const std::stop_token& stop) { Answer(stop); });
        EXPECT_TRUE(transport_->Open());
    }
    ~ServiceLine() override {
        transport_.reset();
        answers_.request_stop();
    }
    bool Write(ByteView frame) override { return transport_->Write(frame); }
    bool Reopen() override {
        transport_->Close();
        return transport_->Open();
    }

private:
    void Answer(const std::stop_token& stop) {
        const std::string reply = "127.0.0.1 " + std::to_string(Port());
        Bytes request(DravikNexd::kListReplySize);
        while (!stop.stop_requested()) {
            os::SocketAddress sender;
            if (requests_.PollReadable(10ms) != true) continue;
            const auto size = requests_.ReceiveFrom(request, sender);
            if (size && AsText(request).substr(0, *size) == DravikNexd::RequestText("open")) {
                requests_.SendTo(AsBytes(reply), sender);
            }
        }
    }

    os::SocketHandle requests_{os::SocketType::Udp};
    std::optional<DravikNexd::Device> transport_;
    std::jthread answers_;
};

class PtyLine : public Line {
public:
    size_t Take(MutableByteView room) override {
        DeviceEnd().WaitReadable(10ms);
        return DeviceEnd().ReadSome(room).value_or(0);
    }

protected:
    virtual os::FileDescriptor& DeviceEnd() = 0;
};

// The ports of the serial bootloader and of the text commands.
template <typename Port>
class SerialLine final : public PtyLine {
public:
    SerialLine() { EXPECT_TRUE(port_.Open(WatchedPort::kNumber)); }
    bool Write(ByteView frame) override { return port_.Write(frame); }
    bool Reopen() override {
        port_.Close();
        return port_.Open(WatchedPort::kNumber);
    }

private:
    os::FileDescriptor& DeviceEnd() override { return line_.Device(); }

    WatchedPort line_;
    Port port_{line_.Opener()};
};

class D2xxLine final : public PtyLine {
public:
    D2xxLine() { EXPECT_TRUE(transport_.Open() && transport_.StartReaders()); }
    bool Write(ByteView frame) override { return transport_.Write(frame); }
    bool Reopen() override {
        EXPECT_TRUE(Eventually([&] { return transport_.GetTransmitQueueBytes() == 0; }));
        transport_.Close();
        return transport_.Open() && transport_.StartReaders();
    }

private:
    os::FileDescriptor& DeviceEnd() override { return peer_.DeviceEnd(); }

    static constexpr uint32_t kSerial = 123'456;
    bool loaded_ = (sim::LoadStandIn(d2xx::kLibraryName), true);
    PtyPeer peer_{sim::D2xxNode("123456")};
    D2xxUSBDevice transport_{0, kSerial, DeviceType::ZebA2B};
};

struct WriterCase {
    const char* name;
    std::unique_ptr<Line> (*make)();
    // More than the stream holds on its way to the device.
    size_t frame_size;
    // What a slow device reads at a time.
    size_t bite;
};

void PrintTo(const WriterCase& row, std::ostream* out) {
    *out << row.name;
}

template <typename Kind>
std::unique_ptr<Line> Make() {
    return std::make_unique<Kind>();
}

const WriterCase kWriters[] = {
    {"tcp", Make<TcpLine>, 24 << 20, 128 << 10},
    {"service", Make<ServiceLine>, 24 << 20, 128 << 10},
    {"d2xx", Make<D2xxLine>, 256 << 10, 2 << 10},
    {"serial_port", Make<SerialLine<CSerialPort>>, 256 << 10, 2 << 10},
    {"text_serial_port", Make<SerialLine<cvyrSerialPort>>, 256 << 10, 2 << 10},
};

class Writers : public testing::TestWithParam<WriterCase> {
protected:
    // Reads at the device's end, a bite at a time with `pause` between, until `done` holds of what came or
    // the test gives up.
    template <typename Done>
    std::future<Bytes> ReadAtDevice(std::chrono::milliseconds pause, Done done) {
        return std::async(std::launch::async, [this, pause, done] {
            Bytes received;
            Bytes room(GetParam().bite);
            const auto end = steady_clock::now() + 120s;
            while (!done(received) && !given_up && steady_clock::now() < end) {
                const size_t count = line->Take(room);
                received.insert(received.end(), room.begin(), room.begin() + count);
                if (count != 0) std::this_thread::sleep_for(pause);
            }
            return received;
        });
    }

    // Ends the reading once a write has failed that it waits for.
    void GiveUpUnless(bool written) {
        if (!written) given_up = true;
    }

    FastClock clock{30s};
    std::atomic<bool> given_up = false;
    const std::unique_ptr<Line> line = GetParam().make();
    const Bytes frame = Pattern(GetParam().frame_size);
};

TEST_P(Writers, ADeviceThatStopsReadingMidFrameGetsNothingMoreOnThatStream) {
    clock.SetPatience(50ms);
    EXPECT_FALSE(line->Write(frame));

    auto received = ReadAtDevice(0ms, [](const Bytes& bytes) {
        return bytes.size() >= kMarker.size() && std::equal(kMarker.rbegin(), kMarker.rend(), bytes.rbegin());
    });
    // Also with the device reading again, and for as long as the writer may wait.
    clock.SetPatience(30s);
    EXPECT_FALSE(line->Write(kNextFrame));
    EXPECT_FALSE(line->Write(kNextFrame));
    const bool reopened = line->Reopen();
    EXPECT_TRUE(reopened);
    const bool marked = reopened && line->Write(kMarker);
    EXPECT_TRUE(marked);
    GiveUpUnless(marked);

    Bytes bytes = received.get();
    ASSERT_GE(bytes.size(), kMarker.size());
    bytes.resize(bytes.size() - kMarker.size());
    EXPECT_GT(bytes.size(), 0u) << "nothing went, so nothing was cut";
    EXPECT_LT(bytes.size(), frame.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), frame.begin()))
        << "after " << bytes.size() << " bytes, something other than the rest of the frame followed its cut";
}

TEST_P(Writers, ADeviceThatReadsSlowlyGetsEveryFrameWholeThoughTheWritesOutlastTheLimit) {
    // Well above what a busy machine may hold up the device's reads.
    constexpr auto kLimit = 2s;
    clock.SetPatience(kLimit);
    clock.SetShortestTimeout(kLimit);
    auto received = ReadAtDevice(12ms, [&](const Bytes& bytes) { return bytes.size() >= 2 * frame.size(); });

    const auto began = steady_clock::now();
    const bool written = line->Write(frame) && line->Write(frame);
    EXPECT_TRUE(written);
    GiveUpUnless(written);
    EXPECT_GT(steady_clock::now() - began, kLimit) << "the device was not slow enough to show anything";

    const Bytes bytes = received.get();
    ASSERT_EQ(bytes.size(), 2 * frame.size());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), bytes.begin() + frame.size()));
}

INSTANTIATE_TEST_SUITE_P(OneRequestAtATime, Writers, testing::ValuesIn(kWriters),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace vyrdax::test
