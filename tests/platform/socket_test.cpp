#include "platform/os/socket.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/fast_clock.h"

namespace vyrdax::os {
namespace {

struct DatagramPair {
    DatagramPair() {
        EXPECT_TRUE(server.Bind({kLoopback}) && client.Bind({kLoopback}));
        EXPECT_TRUE(client.Connect(*server.GetLocalAddress()));
    }

    std::jthread AnswerOnce(std::string reply) {
        return std::jthread([this, reply = std::move(reply)] {
            Bytes request(64);
            SocketAddress sender;
            if (server.ReceiveFrom(request, sender)) server.SendTo(AsBytes(reply), sender);
        });
    }

    SocketHandle server{SocketType::Udp};
    SocketHandle client{SocketType::Udp};
};

struct StreamPair {
    StreamPair() {
        SocketHandle listener(SocketType::Tcp);
        EXPECT_TRUE(listener.Bind({kLoopback}) && listener.Listen());
        EXPECT_TRUE(client.Connect(*listener.GetLocalAddress()));
        EXPECT_EQ(listener.PollReadable(30s), true);
        server = listener.Accept();
    }

    SocketHandle client{SocketType::Tcp};
    std::optional<SocketHandle> server;
};

TEST(Socket, AReplyThatDoesNotFitFailsTheRequest) {
    DatagramPair pair;
    Bytes reply(5);
    for (const size_t length : {0, 5, 6}) {
        const auto answering = pair.AnswerOnce(std::string(length, 'x'));
        EXPECT_EQ(pair.client.Request(AsBytes("ask"), reply),
                  length <= 5 ? std::optional(length) : std::nullopt);
    }
    EXPECT_EQ(pair.client.LastError(), SocketError::DatagramTooLarge);
}

TEST(Socket, ALateReplyIsNotTakenForTheNextOne) {
    DatagramPair pair;
    Bytes reply(8);
    {
        const test::FastClock impatient(10ms);
        EXPECT_EQ(pair.client.Request(AsBytes("first"), reply), std::nullopt);
        EXPECT_EQ(pair.client.LastError(), SocketError::TimedOut);
    }
    pair.AnswerOnce("late").join();
    ASSERT_EQ(pair.client.PollReadable(30s), true);

    const auto answering = pair.AnswerOnce("in time");
    ASSERT_EQ(pair.client.Request(AsBytes("second"), reply), 7u);
    EXPECT_TRUE(AsText(reply).starts_with("in time"));
}

TEST(Socket, ARefusedConnectionIsAFailure) {
    SocketHandle not_listening(SocketType::Tcp);
    ASSERT_TRUE(not_listening.Bind({kLoopback}));
    SocketHandle client(SocketType::Tcp);
    EXPECT_FALSE(client.Connect(*not_listening.GetLocalAddress()));
    EXPECT_EQ(client.LastError(), SocketError::Refused);
}

TEST(Socket, SendAllGivesUpOnAStalledPeerAndSurvivesAVanishedOne) {
    StreamPair pair;
    const Bytes too_much(64 << 20);
    EXPECT_FALSE(pair.client.SendAll(too_much, 20ms));
    EXPECT_EQ(pair.client.LastError(), SocketError::TimedOut);

    pair.server.reset();
    // The second would raise SIGPIPE.
    EXPECT_FALSE(pair.client.SendAll(too_much));
    EXPECT_FALSE(pair.client.SendAll(too_much));
}

TEST(Socket, AWakeEndsOnePoll) {
    StreamPair pair;
    const Waker waker;
    waker.Wake();
    EXPECT_EQ(pair.client.PollReadable(kForever, &waker), false);
    EXPECT_FALSE(waker.Wait(0ms));
}

}  // namespace
}  // namespace vyrdax::os
