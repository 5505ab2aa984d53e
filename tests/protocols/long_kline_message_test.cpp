/*
 * Feeds hand-made parts to CLongISOKWPMsgBuilder and checks both the verdict on each part and the
 * message it writes out. Part makes the records, the fixture keeps one builder and one output for
 * the length of a test, and BytesIn cuts the output to its stated length. Parts count up from 1 to
 * the one marked last, while part 0 is a message by itself. The steps of a test share the
 * builder's state, so their order matters.
 */
#include "protocols/long_kline_message.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "platform/bytes.h"

namespace vyrdax {
namespace {

using Result = CLongISOKWPMsgBuilder::Result;
using testing::ElementsAreArray;

// The lengths come from the arguments, not from what the record can hold, so a test can claim 9
// data bytes; 255 is the largest size that survives the cast.
DaxMessage Part(uint8_t number, Bytes header, Bytes data, bool last = false) {
    DaxMessage part{};
    part.partNumber = number;
    part.status2 = last ? DAX_STATUS2_LAST_PART : 0;
    part.headerLength = static_cast<uint8_t>(header.size());
    part.dataLength = static_cast<uint8_t>(data.size());
    CopyBytes(header, MutableBytesOf(part.arbitrationId));
    CopyBytes(data, part.data);
    return part;
}

ByteView BytesIn(const LongKlineMessage& message) {
    return ByteView(message.bytes).first(message.length);
}

class LongKlineMessageTest : public testing::Test {
protected:
    Result Add(const DaxMessage& part) { return builder.AddPart(part, out); }

    CLongISOKWPMsgBuilder builder;
    LongKlineMessage out{};
};

TEST_F(LongKlineMessageTest, PartsAreJoinedInOrderWithTheFirstHeaderOnly) {
    DaxMessage first = Part(1, {0x80, 0x10, 0xF1}, {1, 2, 3, 4, 5, 6, 7, 8});
    // Later parts carry status 0, yet both flags must still be there at the end.
    first.status = DAX_STATUS_TRANSMITTED | DAX_STATUS_ERROR;
    ASSERT_EQ(Add(first), Result::Taken);
    // These three refusals leave the open message alone, as part 2 is still taken afterwards.
    EXPECT_EQ(Add(Part(3, {}, {9})), Result::OutOfOrder);
    EXPECT_EQ(Add(Part(0, {}, {9})), Result::StrayFirstPart);
    EXPECT_EQ(Add(Part(1, {}, {9})), Result::StrayFirstPart);
    EXPECT_EQ(out.length, 0u) << "nothing is given out before the last part";
    ASSERT_EQ(Add(Part(2, {0xEE}, {9, 10})), Result::Taken);
    ASSERT_EQ(Add(Part(3, {0xEE}, {11}, true)), Result::Complete);

    EXPECT_THAT(BytesIn(out), ElementsAreArray({0x80, 0x10, 0xF1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(out.flags, kLongKlineTransmitted | kLongKlineError);
    EXPECT_EQ(Add(Part(2, {}, {1})), Result::StrayLaterPart);
}

TEST_F(LongKlineMessageTest, AWholeMessageAndASpecialRecordStandAlone) {
    DaxMessage whole = Part(0, {0x68, 0x6A}, {0x41, 0x00});
    whole.status = 0x8;
    ASSERT_EQ(Add(whole), Result::Whole);
    EXPECT_THAT(BytesIn(out), ElementsAreArray({0x68, 0x6A, 0x41, 0x00}));
    EXPECT_EQ(out.flags, kLongKlineStatusBit3);

    DaxMessage special = Part(0, {1}, {2});
    special.auxLow = 0x99;
    ASSERT_EQ(Add(special), Result::Special);
    EXPECT_EQ(out.flags, kLongKlineSpecial);
    EXPECT_EQ(out.length, 0u);
    // The bytes left by the whole message above must be wiped too.
    EXPECT_TRUE(std::ranges::all_of(out.bytes, [](uint8_t byte) { return byte == 0; }));
}

TEST_F(LongKlineMessageTest, APartThatSaysMoreThanItHoldsIsRefused) {
    const DaxMessage refused[] = {Part(0, Bytes(5), {}), Part(0, {}, Bytes(9)), Part(1, {}, Bytes(255))};
    // A refused part 1 opens no message, or the part 1 below would be a stray.
    for (const DaxMessage& part : refused) EXPECT_EQ(Add(part), Result::Malformed);
    EXPECT_EQ(out.length, 0u);

    // A broken later part costs the message, and the next one begins afresh.
    ASSERT_EQ(Add(Part(1, {}, {1})), Result::Taken);
    EXPECT_EQ(Add(Part(2, {}, Bytes(9))), Result::Malformed);
    EXPECT_EQ(Add(Part(0, {}, {7})), Result::Whole);
    EXPECT_THAT(BytesIn(out), ElementsAreArray({7}));
}

TEST_F(LongKlineMessageTest, TheLongestMessageFits) {
    ASSERT_EQ(Add(Part(1, Bytes(4, 1), Bytes(8, 2))), Result::Taken);
    uint8_t number = 2;
    for (; number < 255; ++number) ASSERT_EQ(Add(Part(number, {}, Bytes(8, number))), Result::Taken);
    ASSERT_EQ(Add(Part(255, {}, Bytes(8, 255), true)), Result::Complete);
    // Four header bytes and 255 parts of 8 make 2044, and a part number of one byte allows no
    // more.
    EXPECT_EQ(out.length, 12u + 254 * 8);
    EXPECT_EQ(out.bytes[out.length - 1], 255);
}

}  // namespace
}  // namespace vyrdax
