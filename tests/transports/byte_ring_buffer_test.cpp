#include "transports/byte_ring_buffer.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace vyrdax {
namespace {

TEST(ByteRingBuffer, DoublesOrGrowsByTwiceTheRequestUpToTheMaximum) {
    const struct {
        size_t stored, request, maximum, size_after;
        bool accepted;
    } cases[] = {{3, 1, 16, 4, true},  {3, 3, 16, 8, true},   {0, 9, 64, 22, true},
                 {0, 9, 16, 16, true}, {3, 13, 16, 16, true}, {3, 14, 16, 4, false}};
    for (const auto& c : cases) {
        ByteRingBuffer ring(4, c.maximum);
        ASSERT_TRUE(ring.Write(Bytes(c.stored)));
        EXPECT_EQ(ring.Write(Bytes(c.request)), c.accepted);
        EXPECT_EQ(ring.Size(), c.size_after);
        EXPECT_EQ(ring.Count(), c.stored + (c.accepted ? c.request : 0));
    }
}

TEST(ByteRingBuffer, KeepsOrderAcrossWrapsGrowthAndRefusals) {
    constexpr size_t kMaximum = 50;
    std::mt19937 random(1);
    for (int round = 0; round < 50; ++round) {
        ByteRingBuffer ring(round % 8, kMaximum);
        std::deque<uint8_t> model;
        for (int step = 0; step < 100; ++step) {
            Bytes block(random() % 12);
            if (random() % 2) {
                for (auto& byte : block) byte = random();
                const bool fits = model.size() + block.size() <= kMaximum;
                ASSERT_EQ(ring.Write(block), fits);
                if (fits) model.insert(model.end(), block.begin(), block.end());
            } else if (ring.Read(block)) {
                ASSERT_LE(block.size(), model.size());
                ASSERT_TRUE(std::equal(block.begin(), block.end(), model.begin()));
                model.erase(model.begin(), model.begin() + block.size());
            } else {
                ASSERT_GT(block.size(), model.size());
            }
            ASSERT_EQ(ring.Count(), model.size());
        }
    }
}

TEST(RecordRing, RecordsAreFilledAndUsedInPlace) {
    RecordRing<int> ring(2, 2);
    EXPECT_EQ(ring.Front(), nullptr);
    EXPECT_EQ(ring.Back(), nullptr);
    for (int value : {1, 2, 3}) {
        if (value == 3) ring.AdvanceReadIndex(1);
        *ring.NextFree() = value;
        ring.AdvanceWriteIndex(1);
        EXPECT_EQ(*ring.Back(), value);
    }
    EXPECT_EQ(*ring.Front(), 2);
    EXPECT_EQ(ring.NextFree(), nullptr);
}

}  // namespace
}  // namespace vyrdax
