#include "platform/bytes.h"

#include <gtest/gtest.h>

namespace vyrdax {
namespace {

TEST(Bytes, WriterAndReaderAgreeOnByteOrder) {
    const Bytes bytes = ByteWriter().U16Le(0x0102).U32Be(0x03040506).U64Le(0xF0000000000000A1).Take();
    EXPECT_EQ(bytes, (Bytes{2, 1, 3, 4, 5, 6, 0xA1, 0, 0, 0, 0, 0, 0, 0xF0}));

    ByteReader reader(bytes);
    EXPECT_EQ(reader.U16Le(), 0x0102);
    EXPECT_EQ(reader.U32Be(), 0x03040506U);
    EXPECT_EQ(reader.U64Le(), 0xF0000000000000A1);
    EXPECT_TRUE(reader.Ok());
}

TEST(Bytes, AReaderThatRanPastTheEndStaysFailed) {
    const Bytes bytes = {1, 2, 3};
    ByteReader reader(bytes);
    EXPECT_FALSE(reader.U32Le());
    EXPECT_FALSE(reader.U8());
    EXPECT_FALSE(reader.Take(0));
    EXPECT_FALSE(ByteReader(bytes).Skip(SIZE_MAX).U8());
}

}  // namespace
}  // namespace vyrdax
