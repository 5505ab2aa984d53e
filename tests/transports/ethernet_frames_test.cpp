// The raw-Ethernet frame formats and the joining of pieces, without a network.
#include <gmock/gmock.h>

#include "messages/crc32.h"
#include "platform/text/serial_number.h"
#include "transports/ethernet/frames/discovery_frames.h"
#include "transports/ethernet/frames/long_frame_joiner.h"
#include "transports/ethernet/frames/message_joiner.h"

namespace vyrdax {
namespace {

using namespace std::string_literals;

constexpr MacBytes kAdapter{2, 1, 2, 3, 4, 5};
constexpr MacBytes kDevice = MakersMac(0x0A0B0C);
constexpr uint8_t kFirst = 1;
constexpr uint8_t kLast = 2;

Bytes Joined(std::initializer_list<Bytes> parts) {
    ByteWriter all;
    for (const Bytes& part : parts) all.Append(part);
    return all.Take();
}

TEST(DeviceFrames, HaveTheBytesThatDevicesExpect) {
    const Bytes everyone(6, 0xFF);
    const Bytes adapter(kAdapter.begin(), kAdapter.end());
    const Bytes header{0xCA, 0xB1, 0xAA, 0xAA, 0x55, 0x55, 4, 0, 0, 0, 3, 1};
    EXPECT_EQ(
        BuildIdentifyRequest(),
        Joined({everyone, {kDevice[0], kDevice[1], kDevice[2], 0xFF, 0xFF, 0xFF}, header, {1, 0, 0, 0}}));
    EXPECT_EQ(BuildSerialNumberRequest(kAdapter),
              Joined({everyone, adapter, header, {0xAA, 0x1B, 0xA1, 0x44}}));
    EXPECT_EQ(BuildPauseFrame(kAdapter),
              Joined({{1, 0x80, 0xC2, 0, 0, 1}, adapter, {0x88, 8, 0, 1, 0, 100}, Bytes(42)}));

    const auto pieces = BuildMessageFrames({.sequence = 0x1234}, Bytes(1500, 7));
    ASSERT_EQ(pieces.size(), 2u);
    const Bytes start = Joined({Bytes(12), {0xCA, 0xB1, 0xAA, 0xAA, 0x55, 0x55, 0xDC, 5, 0x34, 0x12}});
    EXPECT_EQ(pieces[0], Joined({start, {1, 1}, Bytes(1490, 7)}));
    EXPECT_EQ(pieces[1], Joined({start, {2, 1}, Bytes(10, 7)}));
    EXPECT_EQ(BuildMessageFrames({}, Bytes(1490)).size(), 1u);
}

TEST(DeviceFrames, NeedTheMarkerAndTheFlags) {
    Bytes frame = BuildDeviceFrame({}, {});
    for (size_t size = 0; size <= frame.size(); ++size) {
        EXPECT_EQ(ParseDeviceFrame(Bytes(frame.begin(), frame.begin() + size)).has_value(), size >= 23)
            << size;
    }
    frame[17] ^= 1;
    EXPECT_FALSE(ParseDeviceFrame(frame));
}

struct Piece {
    uint16_t sequence;
    uint8_t flags;
    uint16_t length;
    std::string payload;
    uint32_t sender = 1;

    DeviceFrame Frame() const {
        return {{.source = MakersMac(sender), .length = length, .sequence = sequence, .flags = flags},
                AsBytes(payload)};
    }
};

// Each message is followed by a bar.
std::string Join(const std::vector<Piece>& pieces, PayloadPrefix prefix = PayloadPrefix::None) {
    MessageJoiner joiner;
    Bytes room(64);
    std::string messages;
    for (const Piece& piece : pieces) {
        const size_t size = joiner.Add(piece.Frame(), room, prefix).value();
        if (size != 0) messages += std::string(AsText(room).substr(0, size)) + "|";
    }
    return messages;
}

TEST(MessageJoiner, JoinsWhatBelongsTogetherAndNothingElse) {
    const Piece head{1, kFirst, 4, "ab"};
    const Piece tail{1, kLast, 0, "cdef"};
    const std::pair<std::vector<Piece>, std::string> cases[] = {
        {{{1, 3, 2, "ab padding"}}, "ab|"},
        {{{1, 3, 60, "short"}}, "short|"},
        {{head, {1, 0, 0, ""}, {1, 0, 0, "x"}, tail}, "abxc|"},
        {{head, tail, tail}, "abcd|"},
        {{tail, head, tail}, ""},
        {{head, {2, kLast, 0, "zz"}, tail}, "abcd|"},
        {{head, {2, 3, 1, "z"}, tail}, "z|"},
        {{head, {1, 3, 1, "z", 2}, tail}, "z|abcd|"},
    };
    for (const auto& [pieces, messages] : cases) EXPECT_EQ(Join(pieces), messages);

    const std::vector<Piece> prefixed{
        {1, 3, 3, "abc"}, {2, 3, 9, "-\xAA---\x02\x00xyz"s}, {3, 3, 2, "-\xAA"}};
    EXPECT_EQ(Join(prefixed, PayloadPrefix::Stripped), "xy|");
    EXPECT_EQ(Join(prefixed, PayloadPrefix::Kept), "-\xAA---\x02\x00xy|-\xAA|"s);
}

TEST(MessageJoiner, AMessageWaitsForRoom) {
    MessageJoiner joiner;
    Bytes room(4);
    const Piece tail{1, kLast, 0, "cd"};
    EXPECT_EQ(joiner.Add(Piece{1, kFirst, 4, "ab"}.Frame(), {}), 0u);
    EXPECT_EQ(joiner.Add(tail.Frame(), MutableByteView(room).first(3)), std::nullopt);
    EXPECT_EQ(joiner.Add(tail.Frame(), room), 4u);
    EXPECT_EQ(AsText(room), "abcd");
}

TEST(MessageJoiner, TheOldestUnfinishedMessageMakesWay) {
    std::vector<Piece> pieces;
    for (uint16_t i = 0; i <= PieceGroups::kMaxGroups; ++i) pieces.push_back({i, kFirst, 2, "a"});
    pieces.push_back({0, kLast, 0, "0"});
    pieces.push_back({9, kLast, 0, "9"});
    EXPECT_EQ(Join(pieces), "a9|");
}

TEST(DiscoveryReplies, AreReadInAllThreeFormsAndOnlyWhenWhole) {
    const auto identify = [](std::string text) {
        return Joined({{1, 1}, Bytes(13), Bytes(text.rbegin(), text.rend())});
    };
    const auto frame_of = [](ByteView payload, MacBytes source = kDevice, uint16_t type = kEtherTypeToHost) {
        return BuildDeviceFrame({.source = source, .ether_type = type}, payload);
    };
    const std::pair<Bytes, uint32_t> cases[] = {
        {{0xAA, 0x5B, 0xA1, 4, 3, 2, 1}, 0x01020304},
        {{0xAA, 0x0C, 0, 0, 37, 0, 0, 0, 0, 0xA1, 4, 3, 2, 1}, 0x01020304},
        {identify("Y4A1B2"), SerialNumberFromString("Y4A1B2")},
        {{0xAA, 0x5B, 0xA1, 0, 0, 0, 0}, 0},
        {{0xAA, 0x5B, 0xA2, 4, 3, 2, 1}, 0},
        {{0xAA, 0x5D, 0xA1, 4, 3, 2, 1}, 0},
        {{0xAA, 0x0C, 0, 0, 36, 0, 0, 0, 0, 0xA1, 4, 3, 2, 1}, 0},
        {identify("12ABCD"), 0},
    };
    for (const auto& [payload, serial] : cases) {
        Bytes frame = frame_of(payload);
        const auto reply = ParseDiscoveryReply(frame);
        EXPECT_EQ(reply ? reply->serial_number : 0, serial);
        EXPECT_TRUE(serial == 0 ? !reply : reply->device == kDevice);
        EXPECT_FALSE(ParseDiscoveryReply(frame_of(payload, kAdapter)));
        EXPECT_FALSE(ParseDiscoveryReply(frame_of(payload, kDevice, kEtherTypeToDevice)));
        while (!frame.empty()) {
            frame.pop_back();
            EXPECT_FALSE(ParseDiscoveryReply(Bytes(frame)));
        }
    }
}

// `flags` holds the sequence number too.
Bytes LongPiece(uint8_t flags, uint32_t tag, uint16_t length, ByteView bytes, size_t header_size = 24) {
    ByteWriter piece;
    piece.Fill(12).U16Be(0xBEEF).U16Be(length).U32Be(flags << 24 | tag).Fill(header_size - 20);
    return piece.Append(bytes).Take();
}

TEST(LongFrameJoiner, JoinsAndJudgesAFrame) {
    for (const auto& [size, damaged] : {std::pair{53, false}, {53, true}, {52, false}}) {
        const Bytes body(size, 0x5A);
        const Bytes whole = ByteWriter().Append(body).U32Le(Crc32(0, body) + damaged).Take();
        LongFrameJoiner joiner;
        EXPECT_FALSE(joiner.Add(LongPiece(0x85, 600'000, size, ByteView(whole).first(30))));
        EXPECT_FALSE(joiner.Add(LongPiece(0x45, 0xABCDEF, 0, whole)))
            << "another sender, without a first piece";
        const auto joined = joiner.Add(LongPiece(0x45, 600'000, 0, ByteView(whole).subspan(30)));
        ASSERT_TRUE(joined);
        EXPECT_EQ(joined->bytes, whole);
        EXPECT_EQ(joined->checksum_wrong, damaged);
        EXPECT_EQ(joined->too_short, size == 52);
        EXPECT_TRUE(joiner.Add(LongPiece(0xC5, 0xABCDEF, 0, whole))) << "the broken group is gone";
    }
}

TEST(LongFrameJoiner, TrustsNoLengthAndKeepsToPlainHeadersOnceItHasSeenOne) {
    LongFrameJoiner joiner;
    EXPECT_FALSE(joiner.Add(LongPiece(0xC0, 0xABCDEF, 0xFFFF, Bytes(2), 20))) << "cut inside its header";
    EXPECT_FALSE(joiner.Add(LongPiece(0x80, 0xABCDEF, 6, Bytes(2), 20)));
    EXPECT_FALSE(joiner.Add(LongPiece(0x40, 0xABCDEF, 0, Bytes(10)))) << "a cut piece begins no group";
    EXPECT_EQ(joiner.Add(LongPiece(0xC0, 0xABCDEF, 0xFFFF, {})).value().bytes.size(), 0u);
    joiner.Add(LongPiece(0x80, 0xABCDEF, 0xFFFF, Bytes(9000)));
    EXPECT_EQ(joiner.Add(LongPiece(0x40, 0xABCDEF, 0, Bytes(9000))).value().bytes.size(),
              kMaxStoredFrameSize);

    joiner.Add(LongPiece(0x80, 601'001, 100, AsBytes("ab"), 20));
    EXPECT_EQ(AsText(joiner.Add(LongPiece(0x40, 0xABCDEF, 0, AsBytes("cd"), 20)).value().bytes), "abcd");
}

}  // namespace
}  // namespace vyrdax
