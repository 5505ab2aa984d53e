#include "transports/quarrin/channel_records.h"

#include <gmock/gmock.h>

#include <random>

namespace vyrdax {
namespace {

using Queues = std::array<Bytes, kControlChannel + 1>;

Queues TakeAll(ChannelDemultiplexer& channels) {
    Queues all;
    for (uint32_t channel = 0; channel < all.size(); ++channel) {
        all[channel].resize(channels.Queue(channel).Count());
        channels.Queue(channel).Read(all[channel]);
    }
    return all;
}

// clang-format off
const Bytes kStream = {
    0x00, 0xAA, 0xFF,                                   // no record types
    0x21, 2, 0, 'm', 0x31,
    0x20, 4, 0, 0x21, 1, 0, 'x',                        // no queue, and a payload that looks like a record
    0x31, 1, 0, 'a',
    0x52, 0x21, 0x21, 0x21, 0x21, 3, 0, 0x11, 9, 9,     // the same with a long header
    0x41, 0, 0,
    0x11, 7, 1,
    0x41, 1, 0, 'b', 0x81, 1, 0, 'h', 0x21, 1, 0, 'n',
};
// clang-format on

TEST(ChannelRecords, EachChannelGetsItsOwnPayloadWhereverTheStreamIsCut) {
    for (size_t cut = 0; cut <= kStream.size(); ++cut) {
        ChannelDemultiplexer channels;
        EXPECT_EQ(channels.Feed(ByteView(kStream).first(cut), false), cut);
        EXPECT_EQ(channels.Feed(ByteView(kStream).subspan(cut), false), kStream.size() - cut);
        EXPECT_EQ(TakeAll(channels), (Queues{{{'m', 0x31, 'n'}, {'a'}, {'b'}, {'h'}, {7, 1}}})) << cut;
    }
}

TEST(ChannelRecords, MergingLeavesOnlyTheControlChannelApart) {
    ChannelDemultiplexer channels;
    channels.Feed(kStream, true);
    EXPECT_EQ(TakeAll(channels), (Queues{{{'m', 0x31, 'a', 'b', 'h', 'n'}, {}, {}, {}, {7, 1}}}));
}

TEST(ChannelRecords, AFullQueueHoldsUpTheStreamAndLosesNothing) {
    ByteWriter stream;
    for (uint8_t i = 0; i < 6; ++i) AppendRecord(stream, 0x21, Bytes(UINT16_MAX, i));
    AppendRecord(stream, 0x31, Bytes{'a'});

    ChannelDemultiplexer channels;
    const ByteView rest = stream.View().subspan(channels.Feed(stream.View(), false));
    EXPECT_EQ(channels.Feed(rest, false), 0u);
    const Queues first = TakeAll(channels);
    EXPECT_EQ(first[kMainChannel].size(), 5u * UINT16_MAX);
    EXPECT_TRUE(first[kSlotAChannel].empty());

    EXPECT_EQ(channels.Feed(rest, false), rest.size());
    EXPECT_TRUE(TakeAll(channels) == (Queues{{Bytes(UINT16_MAX, 5), {'a'}}}));
}

TEST(ChannelRecords, GarbageIsAlwaysUsedUp) {
    std::mt19937 random(1);
    ChannelDemultiplexer channels;
    for (int round = 0; round < 2000; ++round) {
        Bytes garbage(random() % 300);
        // Zeros make for short records, and so for many headers.
        for (uint8_t& byte : garbage) byte = random() % 2 == 0 ? 0 : static_cast<uint8_t>(random());
        ASSERT_EQ(channels.Feed(garbage, round % 2 == 0), garbage.size());
        TakeAll(channels);
        if (round % 3 == 0) channels.AbandonRecord();
    }
}

TEST(ChannelRecords, TheHostWritesPiecesOf32Bytes) {
    EXPECT_EQ(EncodeHostRecords(0x20, {}, false), (Bytes{0x20, 0, 0}));
    EXPECT_EQ(EncodeHostRecords(0x80, Bytes{1, 2, 3}, true), (Bytes{0x80, 4, 0, 1, 2, 3, 'U'}));
    EXPECT_EQ(EncodeHostRecords(0x30, Bytes(39), false),
              ByteWriter().U8(0x30).U16Le(32).Fill(32).U8(0x30).U16Le(7).Fill(7).Take());
}

}  // namespace
}  // namespace vyrdax
