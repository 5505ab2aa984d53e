// The ISO 15765-2 channel against an independent stack: scapy's soft socket, bridged over UDP on the
// loopback address.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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
constexpr size_t kDatagramSize = 13;

// A pipe whose network is a UDP socket: each datagram is one frame of the peer.
class UdpPipe final : public IDravikPipe {
public:
    UdpPipe() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
        EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~UdpPipe() override { close(socket_); }

    uint16_t Port() const { return port_; }

    // Waits for the peer's first datagram, which tells where it is.
    bool AwaitPeer() {
        pollfd ready{.fd = socket_, .events = POLLIN, .revents = 0};
        if (poll(&ready, 1, 30'000) != 1) return false;
        uint8_t hello[16];
        socklen_t length = sizeof peer_;
        return recvfrom(socket_, hello, sizeof hello, 0, reinterpret_cast<sockaddr*>(&peer_), &length) > 0;
    }

    bool Open() override { return true; }
    bool Close() override { return true; }
    bool IsOpen() override { return true; }
    bool Authenticate() override { return true; }

    bool ReadMessages() override {
        uint8_t datagram[64];
        for (ssize_t size; (size = recv(socket_, datagram, sizeof datagram, MSG_DONTWAIT)) > 0;) {
            ByteReader reader(ByteView(datagram, static_cast<size_t>(size)));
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
        const Bytes datagram =
            ByteWriter().U32Be(message.arbitrationId).U8(message.dataLength).Append(message.data).Take();
        return sendto(socket_, datagram.data(), kDatagramSize, 0, reinterpret_cast<const sockaddr*>(&peer_),
                      sizeof peer_) == static_cast<ssize_t>(kDatagramSize);
    }

private:
    int socket_;
    uint16_t port_ = 0;
    sockaddr_in peer_{};
    std::vector<DaxMessage> messages_;
};

Bytes Message(size_t length) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + length);
    return bytes;
}

TEST(Iso15765Interop, ExchangesMessagesOfEveryLengthWithScapy) {
    UdpPipe pipe;
    const std::string command = "/usr/bin/python3 '" +
                                (SourceDir() / "tests/protocols/isotp_peer.py").string() + "' " +
                                std::to_string(pipe.Port()) + " " + std::to_string(kChannelReceiveId) + " " +
                                std::to_string(kChannelTransmitId);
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
