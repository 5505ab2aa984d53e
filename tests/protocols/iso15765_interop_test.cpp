// The ISO 15765-2 channel against an independent stack: scapy's soft socket, bridged over a local socket.
#include <gmock/gmock.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "protocols/iso15765/channel.h"
#include "protocols/iso15765/frames.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

constexpr uint32_t kChannelTransmitId = 0x1CDA0123;
constexpr uint32_t kChannelReceiveId = 0x0CDA0123;
constexpr size_t kPacketSize = 13;

// A pipe whose network is a sequenced-packet socket: each packet is one frame of the peer.
class LocalPipe final : public IDravikPipe {
public:
    LocalPipe() : listener_(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)) {
        const sockaddr_un address = Address();
        // An abstract name is as long as the length given says.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + Name().size());
        EXPECT_EQ(bind(listener_, reinterpret_cast<const sockaddr*>(&address), length), 0);
        EXPECT_EQ(listen(listener_, 1), 0);
    }
    ~LocalPipe() override {
        close(socket_);
        close(listener_);
    }

    // In the abstract namespace, so that it vanishes with this process.
    std::string Name() const { return "vyrdax-isotp-" + std::to_string(getpid()); }

    bool AwaitPeer() {
        pollfd ready{.fd = listener_, .events = POLLIN, .revents = 0};
        if (poll(&ready, 1, 30'000) != 1) return false;
        socket_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return socket_ >= 0;
    }

    bool Open() override { return true; }
    bool Close() override { return true; }
    bool IsOpen() override { return true; }
    bool Authenticate() override { return true; }

    bool ReadMessages() override {
        uint8_t packet[64];
        for (ssize_t size; (size = recv(socket_, packet, sizeof packet, MSG_DONTWAIT)) > 0;) {
            ByteReader reader(ByteView(packet, static_cast<size_t>(size)));
            const auto identifier = reader.U32Be();
            const auto count = reader.U8();
            const auto data = reader.Take(8);
            if (!data) continue;
            DaxMessage record = iso15765::MakeFrame(*identifier, iso15765::FrameBytes{});
            record.dataLength = *count;
            CopyBytes(data->first(std::min<size_t>(*count, 8)), record.data);
            messages_.push_back(record);
        }
        return true;
    }
    const std::vector<DaxMessage>& GetMessages() override { return messages_; }
    void ClearMessages() override { messages_.clear(); }

    bool Transmit(const DaxMessage& message) override {
        const Bytes packet =
            ByteWriter().U32Be(message.arbitrationId).U8(message.dataLength).Append(message.data).Take();
        return send(socket_, packet.data(), kPacketSize, MSG_NOSIGNAL) == static_cast<ssize_t>(kPacketSize);
    }

private:
    sockaddr_un Address() const {
        sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
        Name().copy(address.sun_path + 1, sizeof address.sun_path - 1);
        return address;
    }

    int listener_;
    int socket_ = -1;
    std::vector<DaxMessage> messages_;
};

Bytes Message(size_t length) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + length);
    return bytes;
}

TEST(Iso15765Interop, ExchangesMessagesOfEveryLengthWithScapy) {
    LocalPipe pipe;
    const std::string command =
        "/usr/bin/python3 '" + (SourceDir() / "tests/protocols/isotp_peer.py").string() + "' " + pipe.Name() +
        " " + std::to_string(kChannelReceiveId) + " " + std::to_string(kChannelTransmitId);
    FILE* peer = popen(command.c_str(), "r");
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(pipe.AwaitPeer());

    CISO15765_2 channel(pipe, kChannelTransmitId, kChannelReceiveId);
    ASSERT_TRUE(channel.Open());
    std::vector<size_t> lengths;
    for (size_t length = 1; length <= 64; ++length) lengths.push_back(length);
    for (const size_t length : {100, 255, 256, 257, 1000, 1024, 2047, 2048, 4000, 4094, 4095})
        lengths.push_back(length);

    for (const size_t length : lengths) {
        SCOPED_TRACE(length);
        const Bytes message = Message(length);
        ASSERT_TRUE(channel.Transmit(message, 5000ms));
        Bytes answer;
        ASSERT_TRUE(channel.Receive(answer, 10'000ms));
        ASSERT_EQ(answer.size(), length);
        for (size_t i = 0; i < length; ++i) ASSERT_EQ(answer[i], message[i] ^ 0x5A) << "byte " << i;
    }

    ASSERT_TRUE(channel.Transmit(AsBytes("end"), 5000ms));
    EXPECT_EQ(pclose(peer), 0);
}

}  // namespace
}  // namespace vyrdax::test
