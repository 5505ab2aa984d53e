#include "platform/time/clock_sync.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyrdax {
namespace {

constexpr Duration kTick{kNanosecondsPerTick};

// A device on a clock that moves only when the test says so.
class ClockSync : public testing::Test, public Clock, public TimeSyncDevice {
protected:
    ClockSync() : previous_(ReplaceClock(this)), now_(PcTimeBase::Get().counter + 1s) {}
    ~ClockSync() override { ReplaceClock(previous_); }

    TimePoint Now() override {
        ++readings_;
        return now_;
    }
    size_t GetTxFifoCount() override { return queued_; }
    bool IsConnected() override { return connected_; }
    void SendHWTimeRequest() override { ++requests_; }
    void TransmitTimeRequest(const DaxMessage& request) override { records_.push_back(request); }

    Duration PcTime() const { return now_ - PcTimeBase::Get().counter; }

    // One request, answered by a device whose clock is an hour ahead but for `lag`.
    void Exchange(Duration round_trip, Duration lag = {}) {
        sync_.Start();
        sync_.Tick(*this);
        const TickWords words = SplitTicks((PcTime() + round_trip * 3 / 5 + 1h - lag) / kTick);
        now_ += round_trip;
        sync_.OnSyncReply(words.low, words.high);
    }

    void Lock() {
        for (int i = 0; i < 3; ++i) Exchange(500us);
    }

    // How much later than the truth a stamp taken `age` ago comes out, to the microsecond.
    int64_t ErrorInMicroseconds(Duration age = {}) {
        TickWords words = SplitTicks((PcTime() + 1h - age) / kTick);
        sync_.ConvertDeviceTime(words.low, words.high);
        const Duration stamp = static_cast<int64_t>(JoinTicks(words)) * kTick - PcTimeBase::Get().time;
        return std::chrono::round<std::chrono::microseconds>(stamp - PcTime()).count();
    }

    Clock* previous_;
    TimePoint now_;
    int readings_ = 0;
    int requests_ = 0;
    size_t queued_ = 0;
    bool connected_ = true;
    std::vector<DaxMessage> records_;
    cvyrSystemTimeSync sync_;
};

TEST_F(ClockSync, LocksOnTheMeanOfThreeAnswersThatAgree) {
    for (const Duration lag : {0us, 600us, 1100us, 0us, 300us}) Exchange(500us, lag);
    sync_.OnSyncReply(1, 2);  // nobody asked
    EXPECT_FALSE(sync_.IsSynchronized());
    EXPECT_LT(ErrorInMicroseconds(), -1'000'000) << "the device's own time stays";

    Exchange(500us, 900us);
    EXPECT_TRUE(sync_.IsSynchronized());
    EXPECT_EQ(ErrorInMicroseconds(), 400);

    sync_.ClearSyncRequested();
    sync_.Poll(*this);
    EXPECT_FALSE(sync_.IsSynchronized());
}

TEST_F(ClockSync, FollowsDriftInSmallRampedSteps) {
    Lock();
    for (int step = 0; step < 2; ++step) {
        Exchange(0us, 1ms);
        EXPECT_EQ(ErrorInMicroseconds(), 50 * step);
        now_ += 100ms;
        EXPECT_EQ(ErrorInMicroseconds(), 50 * step + 20);
        now_ += 400ms;
        EXPECT_EQ(ErrorInMicroseconds(), 50 * step + 50);
    }
}

TEST_F(ClockSync, StampsNeverRunBackwards) {
    Lock();
    EXPECT_EQ(ErrorInMicroseconds(), 0);
    EXPECT_EQ(ErrorInMicroseconds(), 0);
    EXPECT_EQ(ErrorInMicroseconds(5ms), 10);
}

TEST_F(ClockSync, GrowsPatientWithASlowLink) {
    int exchanges = 0;
    for (; !sync_.IsSynchronized() && exchanges < 100; ++exchanges) Exchange(2ms);
    EXPECT_EQ(exchanges, 4 + 1 + 2 + 1 + 2 + 1);

    sync_.Reset();
    for (int i = 0; i < 100; ++i) Exchange(41ms);
    EXPECT_FALSE(sync_.IsSynchronized());
}

TEST_F(ClockSync, PacesItsRequests) {
    queued_ = 1;
    sync_.Poll(*this);
    EXPECT_EQ(requests_, 0);
    queued_ = 0;
    EXPECT_EQ(sync_.Poll(*this), 1s);
    now_ += 999ms;
    sync_.Poll(*this);
    EXPECT_EQ(requests_, 1);

    now_ += 1ms;
    connected_ = false;
    sync_.Poll(*this);
    ASSERT_EQ(records_.size(), 1U);
    EXPECT_EQ(records_[0].arbitrationId, 0x300U);

    sync_.Reset();
    Exchange(500us);
    EXPECT_EQ(sync_.Poll(*this), 6ms);
    Lock();
    EXPECT_EQ(sync_.Poll(*this), 250ms);
}

TEST_F(ClockSync, ConvertsABatchToTheTickWithOneReading) {
    Lock();
    const uint64_t start = (PcTime() + 1h) / kTick;
    std::vector<DaxMessage> batch;
    for (const uint64_t ticks : {start, start + 1, UINT64_MAX}) {
        batch.push_back(
            {.hardwareTimeLow = SplitTicks(ticks).low, .hardwareTimeHigh = SplitTicks(ticks).high});
    }
    readings_ = 0;
    sync_.ConvertDeviceTime(batch);
    EXPECT_EQ(readings_, 1);
    const auto stamp = [&](size_t i) {
        return JoinTicks({batch[i].hardwareTimeLow, batch[i].hardwareTimeHigh});
    };
    EXPECT_NEAR(stamp(0) - (PcTimeBase::Get().time + PcTime()) / kTick + 10, 10, 2);
    EXPECT_EQ(stamp(1), stamp(0) + 1);
    EXPECT_GT(stamp(2), stamp(1));
}

TEST_F(ClockSync, MillisecondClockCanBeHeld) {
    const uint32_t before = GetTimeMs();
    SetTimeOverrideValue(1234);
    SetTimeOverride(true);
    now_ += 7ms;
    EXPECT_EQ(GetTimeMs(), 1234U);
    SetTimeOverride(false);
    EXPECT_EQ(GetTimeMs(), before + 7);
}

TEST(TimerPeriod, KeepsTheLastPeriodGranted) {
    TimerPeriod period;
    EXPECT_EQ(period.Set(500), 500U);
    EXPECT_EQ(period.Set(0), 0U);
    EXPECT_EQ(period.InForce(), 500U);
    EXPECT_EQ(period.Set(UINT32_MAX), 1'000'000U);
}

}  // namespace
}  // namespace vyrdax
