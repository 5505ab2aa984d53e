// Every kind of link, through the C interface. A new kind needs only its row.
#include <vyrdax/j2534.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "driver/core/link.h"
#include "platform/options/options.h"
#include "sim/application.h"
#include "sim/topics/load.h"
#include "tests/api/api_fixture.h"
#include "tests/support/network_namespace.h"

namespace vyrdax::test {
namespace {

struct LinkCase {
    const char* link;
    const char* model;
};

constexpr LinkCase kLinks[] = {
    {"service", "ZebA2B"}, {"tcp", "ZebA2B"},  {"ethernet", "ZebA2B"},
    {"com", "Talmo2"},     {"d2xx", "ZebA2B"}, {"d3xx", "ZebA2B"},
};

std::string NameOf(const testing::TestParamInfo<LinkCase>& row) {
    return row.param.link;
}

class OverLink : public ApiTest, public testing::WithParamInterface<LinkCase> {
protected:
    static constexpr size_t kDevice = 1;

    // Returns when the frames have come back as transmitted.
    static void Exchange(DaxHandle handle, uint32_t count) {
        std::vector<DaxMessage> frames;
        for (uint32_t id = 0; id < count; ++id) frames.push_back({.dataLength = 8, .arbitrationId = id});
        ASSERT_EQ(vyrdaxTxMessages(handle, frames.data(), DAX_NETWORK_HS_CAN, count), 1);
        const auto echoes = Receive(handle, count);
        ASSERT_EQ(echoes.size(), count);
        for (uint32_t id = 0; id < count; ++id) ASSERT_EQ(echoes[id].arbitrationId, id);
    }

    void SetUp() override {
        ApiTest::SetUp();
        if (sim::LinkKindNamed(GetParam().link).needs_private_network && !IsolateNetwork()) return;
        simulation.Add({.model = GetParam().model, .link = GetParam().link});
    }

    SettlingClock settling{simulation};
};

TEST_P(OverLink, ADeviceIsFoundOpenedAndExchangesTraffic) {
    const DaxHandle handle = Open(kDevice);
    Exchange(handle, 500);

    constexpr size_t kFrames = 5'000;
    simulation[kDevice].Get<sim::Load>()->Start({.frames = kFrames});
    const auto received = Receive(handle, kFrames);
    ASSERT_EQ(received.size(), kFrames);
    for (size_t i = 0; i < kFrames; ++i) ASSERT_EQ(ByteReader(received[i].data).U64Le(), i);
    EXPECT_THAT(QueuedErrors(handle), testing::IsEmpty());

    EXPECT_EQ(vyrdaxClosePort(handle, nullptr), 1);
    Exchange(Open(kDevice), 1);
}

TEST_P(OverLink, AnUnpluggedDeviceIsReportedAndCanBeOpenedWhenItReturns) {
    const DaxHandle handle = Open(kDevice);
    simulation[kDevice].Vanish();
    EXPECT_TRUE(Eventually([&] { return vyrdaxWaitForRxMessagesWithTimeOut(handle, 0) == -1; }));
    EXPECT_THROW(simulation.Record(kDevice), std::runtime_error);
    vyrdaxFreeObject(handle);

    simulation[kDevice].Return();
    Exchange(Open(kDevice), 1);
}

INSTANTIATE_TEST_SUITE_P(Links, OverLink, testing::ValuesIn(kLinks), NameOf);

// How a device reads what the host sends, for a while: not at all for longer than the link waits, or for 1 ms
// in every 3 s, never deaf for as long as that.
enum class Reader { Deaf, Slow };

using SlowCase = std::tuple<LinkCase, Reader>;

std::string SlowNameOf(const testing::TestParamInfo<SlowCase>& row) {
    const LinkCase& link = std::get<0>(row.param);
    return std::string(link.link) + (link.model == std::string_view("Quarrin") ? "_quarrin" : "") +
           (std::get<1>(row.param) == Reader::Deaf ? "_deaf" : "_slow");
}

// What the device heard of a numbered stream: a record that no host sent counts as foreign.
class Listener {
public:
    static DaxMessage Numbered(uint32_t number) {
        DaxMessage record{.dataLength = 8, .arbitrationId = number};
        ByteWriter data;
        data.U32Le(number).U32Le(number * 2'654'435'761U);
        std::copy_n(data.View().begin(), 8, record.data);
        return record;
    }

    explicit Listener(sim::Device& device) : device_(device) {
        device.Get<sim::Application>()->OnTransmit([this](uint32_t, std::span<DaxMessage> records) {
            const std::lock_guard lock(mutex_);
            for (const DaxMessage& record : records) {
                const DaxMessage sent = Numbered(record.arbitrationId);
                const bool same =
                    record.dataLength == 8 && std::equal(record.data, record.data + 8, sent.data);
                if (same) {
                    heard_.push_back(record.arbitrationId);
                } else {
                    ++foreign_;
                }
            }
        });
    }

    // The device may go on reading what it was sent after the test has stopped listening.
    ~Listener() { device_.Get<sim::Application>()->OnTransmit({}); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    size_t Count() const {
        const std::lock_guard lock(mutex_);
        return heard_.size();
    }
    std::vector<uint32_t> Heard() const {
        const std::lock_guard lock(mutex_);
        return heard_;
    }
    size_t Foreign() const {
        const std::lock_guard lock(mutex_);
        return foreign_;
    }
    // Until `count` have come, or nothing new has for a while.
    void WaitFor(size_t count) const {
        for (size_t seen = Count(); seen < count; seen = Count()) {
            if (!Eventually([&] { return Count() > seen; })) return;
        }
    }

private:
    sim::Device& device_;
    mutable std::mutex mutex_;
    std::vector<uint32_t> heard_;
    size_t foreign_ = 0;
};

// How long the device reads as its row says; after that it reads as fast as it can. A slow device reads so
// for a fixed phase. A deaf one stays deaf until the host has queued nothing for a phase: only then have the
// link's buffers been full, with nothing moving, for longer than the limit, however long a slow host took to
// fill them. A link that still takes records after the longest deaf time buffers without bound.
class Phase {
    using SteadyClock = std::chrono::steady_clock;

public:
    static constexpr auto kLength = Link::kStallLimit + 3s;
    static constexpr auto kLongestDeaf = 120s;

    explicit Phase(Reader reader) : reader_(reader) {}

    // The host has just queued records.
    void Queued() {
        const std::lock_guard lock(mutex_);
        if (reader_ == Reader::Deaf && !IsOverLocked()) {
            end_ = std::min(SteadyClock::now() + kLength, start_ + kLongestDeaf);
        }
    }
    SteadyClock::time_point End() const {
        const std::lock_guard lock(mutex_);
        return end_;
    }
    // Once over, for good.
    bool IsOver() const {
        const std::lock_guard lock(mutex_);
        return IsOverLocked();
    }

private:
    bool IsOverLocked() const { return SteadyClock::now() >= end_; }

    const Reader reader_;
    const SteadyClock::time_point start_ = SteadyClock::now();
    mutable std::mutex mutex_;
    SteadyClock::time_point end_ = start_ + kLength;
};

class SlowDevice : public ApiTest, public testing::WithParamInterface<SlowCase> {
protected:
    static constexpr size_t kDevice = 1;
    // Several of the host's writes of classic records, each at most a transmit queue's bytes: a few hundred
    // KiB. Over TCP a reader that frees less than a few segments of a full window leaves it shut, and the
    // host's system learns of the room only from its probes, which come further apart each time.
    static constexpr size_t kRecordsAWindow = TransmitQueue::kCapacity / 2;

    void SetUp() override {
        ApiTest::SetUp();
        const LinkCase& row = std::get<0>(GetParam());
        if (sim::LinkKindNamed(row.link).needs_private_network && !IsolateNetwork()) return;
        // The device's answers to the link's probes lie behind what it has not read; what is tried here is
        // the writer, not how soon a silent device is given up.
        WriteOptionValue("DisconnectTimeout", "60000");
        simulation.Add({.model = row.model, .link = row.link});
    }

    // The device reads as its row says until the phase is over. It stops before the first record goes: a
    // device that is busy reading may otherwise keep the stall out for as long as the host keeps it busy. A
    // slow device reads for 1 ms in every 3 s, and on until it has heard a little more than one write of the
    // host's: a busy machine may give its reader no turn within the millisecond, and a USB 3 link shows the
    // host only writes that the device has read whole.
    std::jthread ReadAsTheRowSays(const Listener& listener, const Phase& phase) {
        simulation[kDevice].SetStalled(true);
        return std::jthread(
            [this, &listener, &phase, reader = std::get<1>(GetParam())](const std::stop_token& stop) {
                std::mutex mutex;
                std::condition_variable_any woken;
                const auto wait = [&](auto duration) {
                    std::unique_lock lock(mutex);
                    woken.wait_for(lock, stop, duration, [] { return false; });
                };
                const auto over = [&] { return phase.IsOver() || stop.stop_requested(); };
                while (!over()) {
                    wait(reader == Reader::Deaf ? 100ms : 3s);
                    if (reader == Reader::Deaf || over()) continue;
                    const size_t heard = listener.Count();
                    simulation[kDevice].SetStalled(false);
                    std::this_thread::sleep_for(1ms);
                    while (listener.Count() < heard + kRecordsAWindow && !over())
                        std::this_thread::sleep_for(1ms);
                    simulation[kDevice].SetStalled(true);
                }
                simulation[kDevice].SetStalled(false);
            });
    }

    SettlingClock settling{simulation};
};

// Every record that a call reported queued reaches the device once, in order and whole; or else, for a deaf
// device only, the link is down with its reason, later calls fail, and what the device heard is what was
// queued up to some record. Sent without their checksum, so that the device could not tell a cut frame by
// its sum alone.
TEST_P(SlowDevice, HearsEveryQueuedRecordWholeOrTheLinkGoesDown) {
    const Reader reader = std::get<1>(GetParam());
    const DaxHandle handle = Open(kDevice);
    uint8_t no_checksum[13] = {DAX_J2534_TX_CHECKSUM, 0};
    ASSERT_EQ(vyrdaxJ2534Cmd(handle, no_checksum, sizeof no_checksum, nullptr), 0);
    const Listener listener(simulation[kDevice]);

    uint32_t queued = 0;  // the first record not yet queued
    std::vector<Error> reasons;
    {
        Phase phase(reader);
        const std::jthread reading = ReadAsTheRowSays(listener, phase);
        std::vector<DaxMessage> batch(1'000);
        while (std::chrono::steady_clock::now() < phase.End() + 1s && reasons.empty()) {
            for (uint32_t i = 0; i < batch.size(); ++i) batch[i] = Listener::Numbered(queued + i);
            uint32_t tried = 0;
            const auto count = static_cast<uint32_t>(batch.size());
            if (vyrdaxTxMessagesEx(handle, batch.data(), DAX_NETWORK_HS_CAN, count, &tried, 0) == 1) {
                ASSERT_EQ(tried, count);
                queued += count;
                phase.Queued();
                continue;
            }
            ASSERT_GT(tried, 0U);
            queued += tried - 1;
            if (tried > 1) phase.Queued();
            reasons = QueuedErrors(handle);
            if (reasons == std::vector{Error::TxBufferOverflow}) reasons.clear();
        }
    }
    listener.WaitFor(queued);
    const std::vector<uint32_t> heard = listener.Heard();
    ASSERT_LE(heard.size(), queued);
    for (uint32_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], i) << "of " << heard.size();
    EXPECT_EQ(listener.Foreign(), 0U);
    EXPECT_FALSE(simulation[kDevice].Get<sim::Application>()->SawDamage());

    if (reader == Reader::Slow) {
        EXPECT_THAT(reasons, testing::IsEmpty());
        EXPECT_EQ(heard.size(), queued);
        EXPECT_THAT(QueuedErrors(handle), testing::IsEmpty());
        EXPECT_EQ(vyrdaxSendTextApi(handle, "?", 1), 1);
    } else {
        EXPECT_THAT(reasons, testing::Contains(testing::AnyOf(Error::SendFailed, Error::PcapTxFailed)))
            << "the link stayed up, or took records for " << Phase::kLongestDeaf.count() << " s";
        const DaxMessage one = Listener::Numbered(queued);
        EXPECT_EQ(vyrdaxTxMessages(handle, &one, DAX_NETWORK_HS_CAN, 1), 0);
        EXPECT_EQ(vyrdaxWaitForRxMessagesWithTimeOut(handle, 0), -1);
    }
    RecordProperty("queued", std::to_string(queued));
    RecordProperty("heard", std::to_string(heard.size()));
    std::string link = reasons.empty() ? "up" : "down:";
    for (const Error reason : reasons) link += " " + std::to_string(static_cast<int32_t>(reason));
    RecordProperty("link", link);
}

// Raw Ethernet is not here: its device asks the host to pause rather than take what it cannot read, which the
// flood tests of that link cover.
constexpr LinkCase kStreamLinks[] = {
    {"service", "ZebA2B"},
    {"tcp", "ZebA2B"},
    {"d2xx", "ZebA2B"},
    {"d3xx", "ZebA2B"},
};

INSTANTIATE_TEST_SUITE_P(Links, SlowDevice,
                         testing::Combine(testing::ValuesIn(kStreamLinks),
                                          testing::Values(Reader::Deaf, Reader::Slow)),
                         SlowNameOf);
INSTANTIATE_TEST_SUITE_P(ComLink, SlowDevice,
                         testing::Combine(testing::Values(LinkCase{"com", "Talmo2"}),
                                          testing::Values(Reader::Deaf, Reader::Slow)),
                         SlowNameOf);

}  // namespace
}  // namespace vyrdax::test
