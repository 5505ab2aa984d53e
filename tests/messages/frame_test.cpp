#include <gmock/gmock.h>

#include <numeric>

#include "messages/wire/frame_splitter.h"
#include "messages/wire/reports.h"

namespace vyrdax {
namespace {

using testing::ElementsAre;

Bytes Join(std::initializer_list<Bytes> parts) {
    ByteWriter all;
    for (const Bytes& part : parts) all.Append(part);
    return all.Take();
}

struct Seen {
    Frame::Kind kind;
    uint16_t code;
    Bytes data;

    bool operator==(const Seen&) const = default;
};

Seen Plain(uint8_t code, Bytes data = {}) {
    return {Frame::Kind::Command, code, std::move(data)};
}

std::vector<Seen> Split(FrameSplitter& splitter, ByteView stream, size_t step = SIZE_MAX) {
    std::vector<Seen> frames;
    do {
        const size_t count = std::min(step, stream.size());
        splitter.Feed(stream.first(count));
        stream = stream.subspan(count);
        while (const auto frame = splitter.Next()) {
            frames.push_back({frame->kind, frame->code, {frame->data.begin(), frame->data.end()}});
        }
    } while (!stream.empty());
    return frames;
}

TEST(Frame, HasTheBytesThatDevicesExpect) {
    const Bytes keep_alive = [frame = KeepAliveFrame()] {
        return Bytes(frame.View().begin(), frame.View().end());
    }();
    const std::pair<Bytes, Bytes> cases[] = {
        {EncodeCommand(Command::Identity), {0xAA, 0x1B, 0xA1, 0x44}},
        {EncodeCommand(Command::Shutdown, Bytes{0}), {0xAA, 0x2B, 0x07, 0x00, 0xCE, 0x41}},
        {EncodeCommand(Command::Challenge, Bytes{1, 2, 3, 4, 5, 6, 7, 8}),
         {0xAA, 0x9B, 0xA2, 1, 2, 3, 4, 5, 6, 7, 8, 0x9F}},
        {EncodeCommand(ExtendedCommand::Restart), {0xAA, 0x0B, 0x0A, 0x00, 0xF0, 0x1C, 0x00, 0x00, 0x00}},
        {EncodeLongCommand(Command::PassThrough, Bytes{0x7B, 0xAD}),
         {0xAA, 0x0B, 0x07, 0x00, 0x83, 0x7B, 0xAD}},
        {EncodeLongCommand(Command::PassThrough, Bytes{0x7B, 0x12, 0}),
         {0xAA, 0x0B, 0x08, 0x00, 0x83, 0x7B, 0x12, 0}},
        {EncodeLongCommand(Command::PassThrough, Bytes{1, 2, 3, 4}),
         {0xAA, 0x0B, 0x0A, 0x00, 0x83, 1, 2, 3, 4}},
        {EncodeCommand(Command::Traffic, TrafficSwitch{.on = true}.Encode()),
         {0xAA, 0x6B, 0x87, 8, 1, 0, 0x88, 0x13, 0x6A, 0x41}},
        {TrafficSwitch{.on = false}.Encode(), {8, 0, 0, 0, 0}},
        {keep_alive, {0xAA, 0x4B, 0x89, 4, 0x88, 0x13, 0x8D, 0x41}},
        {EncodeReply(Command::Identity, Bytes{1, 2}),
         {0xAA, 0x0C, 12, 0, 37, 0, 0xFF, 0xFF, 0xFF, 0xA1, 1, 2}},
        {EncodeResult(ExtendedCommand::ImageTransfer, CommandStatus::Busy),
         {0xAA, 0x0C, 16, 0, 0xF0, 0, 0, 0, 6, 0, 0x1B, 0, 0xFC, 0xFF, 0xFF, 0xFF}},
        {EncodeRefusal(Command::Time, CommandStatus::Unsupported),
         {0xAA, 0x6B, 0xFF, 0xB8, 2, 0, 0, 0, 0xDC, 0x41}},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(Frame, ChecksumCancelsTheSumAtEveryLength) {
    for (const size_t size : {0, 1, 7, 8, 9, 31, 4099}) {
        Bytes bytes(size);
        std::iota(bytes.begin(), bytes.end(), 0xF7);
        EXPECT_EQ((std::accumulate(bytes.begin(), bytes.end(), 0) + FrameChecksum(bytes)) % 256, 0) << size;
    }
}

TEST(FrameSplitter, FindsEveryFormWhereverTheStreamIsCut) {
    const Bytes longer(15, 0xAA);
    const Bytes commands =
        Join({EncodeCommand(Command::Shutdown, Bytes{0}), EncodeCommand(Command::WriteSettings, longer),
              EncodeLongCommand(Command::PassThrough, Bytes{1, 2, 3}),
              EncodeCommand(ExtendedCommand::DiskFormat, Bytes{9})});
    const Bytes answers = Join({EncodeHeartbeat(), EncodeReply(Command::ReadSettings, longer),
                                EncodeReply(ExtendedCommand::MacAddresses, Bytes{})});
    for (const size_t step : {1, 2, 5, 1000}) {
        FrameSplitter device(Direction::ToDevice);
        EXPECT_THAT(Split(device, commands, step),
                    ElementsAre(Plain(0x07, {0}), Plain(0x19, longer), Plain(0x83, {1, 2, 3}),
                                Seen{Frame::Kind::Extended, 0x11, {9}}));
        FrameSplitter host(Direction::ToHost);
        EXPECT_THAT(Split(host, answers, step),
                    ElementsAre(Plain(0xFD), Plain(0x18, longer), Seen{Frame::Kind::Extended, 0x40, {}}));
        for (FrameSplitter* splitter : {&device, &host}) {
            const StreamDamage damage = splitter->TakeDamage();
            EXPECT_FALSE(damage.framing || damage.checksum);
        }
    }
}

TEST(FrameSplitter, SkipsDamageAndFindsTheNextFrames) {
    const std::pair<Bytes, bool> damaged_and_checksum[] = {
        {{0x00, 0x41, 0xAA, 0xAA}, false},
        {{0xAA, 0x1B, 0xA1, 0x45}, true},
        {{0xAA, 0x6B, 0xFE, 0x01}, true},                      // cut: it claims part of the next frame
        {{0xAA, 0x0C, 0xFF, 0xFF, 37, 0}, false},              // longer than any frame
        {{0xAA, 0x0C, 0x00, 0x10, 0x99, 0}, false},            // of no known kind
        {{0xAA, 0x0C, 0, 0, 37, 0}, false},                    // shorter than its own header
        {{0xAA, 0x0C, 7, 0, 0x10, 0, 0x55}, false},            // a message without room for its trailer
        {{0xAA, 0x0C, 10, 0, 0xF0, 0, 0x40, 0, 9, 0}, false},  // promises data that it does not have
        {{0xAA, 0x0B, 6, 0, 0xA1}, false},                     // a form that only hosts send
    };
    for (const auto& [damaged, checksum] : damaged_and_checksum) {
        SCOPED_TRACE(testing::PrintToString(damaged));
        FrameSplitter splitter(Direction::ToHost);
        EXPECT_THAT(Split(splitter, Join({damaged, EncodeHeartbeat(), EncodeErrorReport(6)})),
                    ElementsAre(Plain(0xFD), Plain(0xFE, {6, 0, 0, 0})));
        const StreamDamage damage = splitter.TakeDamage();
        EXPECT_TRUE(damage.framing);
        EXPECT_EQ(damage.checksum, checksum);
    }
}

TEST(Reports, PutTheirFieldsWhereTheModelsReadThem) {
    const Bytes status =
        StatusBlock{.serial_number = 7, .pcb_serial = "0123456789ABCDEFcut", .firmware = {4, 20}}.Encode();
    ASSERT_EQ(status.size(), 38U);
    EXPECT_THAT(ByteView(status).last(2), ElementsAre(4, 20));
    EXPECT_EQ(StatusBlock::Decode(status)->pcb_serial, "0123456789ABCDEF");

    const ComponentVersion component{.model_value = 2, .chip_id = 118, .version = 0x0147};
    EXPECT_THAT(
        *DecodeComponentVersions(EncodeComponentVersions({&component, 1})),
        ElementsAre(ChipVersionEntry{.valid = 1, .model_value = 2, .chip_id = 118, .version = 0x0147}));
}

TEST(Reports, GiveNothingForShortData) {
    const auto cut = [](Bytes data) {
        data.pop_back();
        return data;
    };
    EXPECT_FALSE(StatusBlock::Decode(cut(StatusBlock{}.Encode())));
    EXPECT_FALSE(HardwareVersionInfo::Decode(cut(HardwareVersionInfo{}.Encode())));
    EXPECT_FALSE(SlaveVersions::Decode(cut(SlaveVersions{}.Encode())));
    EXPECT_FALSE(DecodeComponentVersions(cut(EncodeComponentVersions(std::array<ComponentVersion, 2>{}))));
    EXPECT_FALSE(DecodeMacAddresses(cut(EncodeMacAddresses(std::array<NetworkMacAddress, 2>{}))));
    const Bytes two(2);
    EXPECT_FALSE(SettingsPiece::Decode(SettingsPiece{.total = 10, .offset = 9, .bytes = two}.Encode()));
}

}  // namespace
}  // namespace vyrdax
