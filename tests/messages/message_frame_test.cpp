#include "messages/wire/message_frame.h"

#include <gmock/gmock.h>

#include "messages/message_fields.h"
#include "messages/wire/frame_splitter.h"

namespace vyrdax {
namespace {

using testing::ElementsAreArray;

constexpr DaxMessage kCanFrame{.status = DAX_STATUS_EXTENDED_ID,
                               .hardwareTimeLow = 0x11,
                               .hardwareTimeHigh = 0x22,
                               .networkIdLow = 0x16,
                               .dataLength = 2,
                               .networkIdHigh = 0x02,
                               .descriptionId = 7,
                               .arbitrationId = 0x123,
                               .data = {0xC0, 0xDE}};

Bytes Transmitted(const DaxMessage& message, const TransmitFormat& format) {
    Bytes frame(kMaxFrameSize);
    frame.resize(EncodeTransmit(message, format, frame));
    return frame;
}

class MessageFrame : public testing::Test {
protected:
    // The payload stays valid until the next call.
    std::optional<DaxMessage> Decode(Direction direction, ByteView bytes) {
        splitter_.emplace(direction).Feed(bytes);
        const auto frame = splitter_->Next();
        DaxMessage message;
        if (!frame || frame->kind != Frame::Kind::Message || !DecodeMessage(direction, frame->data, message))
            return {};
        return message;
    }

    std::optional<FrameSplitter> splitter_;
};

TEST_F(MessageFrame, HasTheDocumentedBytes) {
    EXPECT_EQ(Transmitted(kCanFrame, {.network_id = 42, .default_protocol = DAX_PROTOCOL_CAN}),
              (Bytes{0xAA, 0x0B, 32, 0, 0x10, 42,   0,    1, 0, 4, 0, 0, 0, 0x23, 1,   0,
                     0,    7,    0,  0, 2,    0xC0, 0xDE, 0, 0, 0, 0, 0, 0, 0xCB, 0x55}));
    Bytes received;
    AppendReceived(kCanFrame, received);
    EXPECT_EQ(received,
              (Bytes{0xAA, 0x0C, 40, 0, 0x10, 0, 0x11, 0, 0, 0,    0x22, 0, 0, 0, 0x16, 2, 0, 0,    4,   0, 0,
                     0,    0x23, 1,  0, 0,    7, 0,    0, 2, 0xC0, 0xDE, 0, 0, 0, 0,    0, 0, 0xA2, 0x55}));
}

TEST_F(MessageFrame, CarriesEveryKindOfRecordBothWays) {
    Bytes payload(1500);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = i % 251;
    DaxMessage ethernet{
        .status2 = DAX_STATUS2_HAS_FCS, .networkIdLow = 93, .protocol = DAX_PROTOCOL_ETHERNET};
    SetMessageExtraData(ethernet, payload.data(), 1500);
    DaxMessage flexray{.protocol = DAX_PROTOCOL_FLEXRAY, .arbitrationId = 9, .status3 = 3, .status4 = 4};
    SetMessageExtraData(flexray, payload.data(), 254);
    const DaxMessage cases[] = {
        kCanFrame,
        ethernet,
        flexray,
        {.protocol = DAX_PROTOCOL_CAN_FD,
         .hasExtraData = 1,
         .headerLength = 4,
         .dataLength = 64,
         .extraData = payload.data()},
        {.protocol = DAX_PROTOCOL_ISO9141,
         .partNumber = 2,
         .headerLength = 3,
         .dataLength = 8,
         .auxLow = 0x99},
        {.auxHigh = 1, .protocol = DAX_PROTOCOL_TCP_SUMMARY, .data = {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    const auto expect_same = [](std::optional<DaxMessage> actual, const DaxMessage& expected) {
        ASSERT_TRUE(actual);
        EXPECT_THAT(LongPayload(*actual), ElementsAreArray(LongPayload(expected)));
        actual->extraData = expected.extraData;
        EXPECT_THAT(BytesOf(*actual), ElementsAreArray(BytesOf(expected)));
    };
    for (DaxMessage message : cases) {
        SCOPED_TRACE(int{message.protocol});
        Bytes received;
        AppendReceived(message, received);
        expect_same(Decode(Direction::ToHost, received), message);

        SetMessageHardwareTime(message, 0);
        const auto network = static_cast<uint16_t>(GetMessageNetworkId(message));
        for (const bool checksum : {true, false}) {
            expect_same(Decode(Direction::ToDevice,
                               Transmitted(message, {.network_id = network, .checksum = checksum})),
                        message);
        }
    }
}

TEST_F(MessageFrame, PadsCanFdWithZerosWithoutReadingPastThePayload) {
    for (const auto& [length, padded] : {std::pair{9, 12}, {12, 12}, {25, 32}, {33, 48}, {49, 64}}) {
        Bytes payload(length, 0xEE);
        const DaxMessage message{.protocol = DAX_PROTOCOL_CAN_FD,
                                 .hasExtraData = 1,
                                 .dataLength = uint8_t(length),
                                 .extraData = payload.data()};
        const auto sent = Decode(Direction::ToDevice, Transmitted(message, {.pad_can_fd = true}));
        payload.resize(padded);
        EXPECT_THAT(LongPayload(sent.value()), ElementsAreArray(payload));
    }
}

TEST_F(MessageFrame, NeverPromisesBytesThatAreNotThere) {
    EXPECT_FALSE(IsEncodable({.dataLength = 9}));
    EXPECT_FALSE(IsEncodable({.protocol = DAX_PROTOCOL_CAN_FD, .dataLength = 12}));
    EXPECT_FALSE(IsEncodable({.protocol = DAX_PROTOCOL_ETHERNET, .headerLength = 1}));

    // The length field and the checksum are right, but the counts within are not.
    const Bytes frame = Transmitted(kCanFrame, {.checksum = false});
    for (const auto& [offset, value] : {std::pair{3, 1}, {3, 2}, {15, 9}}) {
        Bytes lying = frame;
        lying[kLongCommandHeaderSize + offset] = value;
        EXPECT_FALSE(Decode(Direction::ToDevice, lying)) << offset << " " << value;
    }
    Bytes too_small(frame.size() - 1);
    EXPECT_EQ(EncodeTransmit(kCanFrame, {.checksum = false}, too_small), 0U);
}

TEST_F(MessageFrame, ExtraDataLengthSpansBothCounts) {
    const auto [bytes, length] = GetMessageExtraData({.headerLength = 5, .dataLength = 220});
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 1500U);
}

}  // namespace
}  // namespace vyrdax
