// One device: receiving, transmitting and the round trip, each over the bare floor of the same traffic.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "bench/allocation_count.h"
#include "bench/host_side.h"
#include "bench/numbered_reader.h"
#include "bench/process_usage.h"
#include "bench/whole_transfers.h"
#include "messages/wire/message_frame.h"

namespace vyrdax::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Bursts fit the library's buffer of 19,999 records with room to spare.
constexpr uint64_t kBurst = 10'000;
constexpr int kWarmBursts = 5;
constexpr int kBursts = 300;
constexpr int kTurns = 3;
constexpr uint32_t kTxBatch = 1'000;
constexpr int kTxBatches = 2'000;
constexpr int kRoundTrips = 2'000;
constexpr uint32_t kPatience = 100;  // ms for one wait
constexpr double kGiveUp = 10;       // s for one burst

DaxMessage ClassicFrame(uint32_t identifier) {
    DaxMessage frame{};
    frame.protocol = DAX_PROTOCOL_CAN;
    frame.arbitrationId = identifier;
    frame.dataLength = 8;
    std::memcpy(frame.data, "\x11\x22\x33\x44\x55\x66\x77\x88", 8);
    return frame;
}

// The bytes of a batch as the library puts them on the wire.
std::vector<uint8_t> EncodedTransmitFrames(uint32_t count) {
    std::vector<uint8_t> bytes(size_t{count} * kMaxFrameSize);
    const TransmitFormat format{.network_id = DAX_NETWORK_HS_CAN, .default_protocol = DAX_PROTOCOL_CAN};
    size_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        used += EncodeTransmit(ClassicFrame(0x200 + i % 0x100), format, MutableByteView(bytes).subspan(used));
    }
    bytes.resize(used);
    return bytes;
}

// The bare loop: reads the floor's connection and fills a record from each frame, all of one size.
class FloorReader {
public:
    FloorReader(int descriptor, size_t frame_size)
        : descriptor_(descriptor), frame_size_(frame_size), input_(kReadSize), records_(DAX_MAX_MESSAGES) {}

    void TakeFrames(uint64_t count) {
        while (count > 0) {
            const ssize_t read_count = read(descriptor_, input_.data() + held_, kReadSize - held_);
            if (read_count <= 0) throw std::runtime_error("the floor's connection broke");
            held_ += static_cast<size_t>(read_count);
            const size_t frames = held_ / frame_size_;
            for (size_t i = 0; i < frames; ++i) {
                std::memcpy(&records_[i], &input_[i * frame_size_],
                            std::min(frame_size_, sizeof(DaxMessage)));
            }
            held_ -= frames * frame_size_;
            std::memmove(input_.data(), input_.data() + frames * frame_size_, held_);
            count -= std::min<uint64_t>(count, frames);
        }
    }

private:
    static constexpr size_t kReadSize = 64 * 1024;
    int descriptor_;
    size_t frame_size_;
    std::vector<uint8_t> input_;
    size_t held_ = 0;
    std::vector<DaxMessage> records_;
};

// Records a second. The reader counts those that did not come in order.
double ReceiveBursts(Bench& bench, NumberedReader& reader, int bursts) {
    const auto start = Clock::now();
    const uint64_t first = reader.Next();
    for (int burst = 0; burst < bursts; ++burst) {
        const uint64_t target = reader.Next() + kBurst;
        bench.control.Ask("burst 0 %llu", static_cast<unsigned long long>(kBurst));
        const auto began = Clock::now();
        while (reader.Next() < target && SecondsSince(began) < kGiveUp) reader.Take(kPatience);
    }
    return static_cast<double>(reader.Next() - first) / SecondsSince(start);
}

double FloorReceive(Bench& bench, FloorReader& reader, int bursts) {
    const auto start = Clock::now();
    for (int burst = 0; burst < bursts; ++burst) {
        bench.control.Ask("floor-rx %llu", static_cast<unsigned long long>(kBurst));
        reader.TakeFrames(kBurst);
    }
    return static_cast<double>(kBurst) * bursts / SecondsSince(start);
}

// The floor and the library take turns, so that a machine that is busy for a while weighs on both alike.
void MeasureReceiving(Bench& bench, DaxHandle handle) {
    FloorReader floor(bench.floor, bench.control.Ask("rx-frame-size"));
    NumberedReader reader(bench.library, handle, bench.control.Ask("sent 0"));
    FloorReceive(bench, floor, kWarmBursts);
    ReceiveBursts(bench, reader, kWarmBursts);
    std::vector<double> floor_rates;
    std::vector<double> rates;
    for (int turn = 0; turn < kTurns; ++turn) {
        floor_rates.push_back(FloorReceive(bench, floor, kBursts / kTurns));
        rates.push_back(ReceiveBursts(bench, reader, kBursts / kTurns));
    }

    StartCountingAllocations();
    ReceiveBursts(bench, reader, 1);
    const uint64_t allocations = StopCountingAllocations();

    Note("rx_floor_records_per_second", Median(floor_rates));
    Note("rx_records_per_second", Median(rates));
    Note("rx_faults", static_cast<double>(reader.Faults()));
    Report("rx_ratio", reader.Faults() == 0 ? Median(rates) / Median(floor_rates) : 0);
    Report("rx_allocations", static_cast<double>(allocations) * 10'000 / kBurst);
}

// Until the device has heard `target` frames in all.
void AwaitTransmitted(Bench& bench, int64_t target) {
    const auto start = Clock::now();
    while (bench.control.Ask("transmitted 0") < target) {
        if (SecondsSince(start) > kGiveUp) throw std::runtime_error("transmitted frames did not arrive");
        usleep(200);
    }
}

void MeasureTransmitting(Bench& bench, DaxHandle handle) {
    const std::vector<uint8_t> batch = EncodedTransmitFrames(kTxBatch);
    const auto floor_start = Clock::now();
    bench.control.Send("floor-tx %zu %zu", batch.size() * kTxBatches, batch.size() / kTxBatch);
    for (int i = 0; i < kTxBatches; ++i) {
        if (!WriteAll(bench.floor, batch.data(), batch.size()))
            throw std::runtime_error("the floor's connection broke");
    }
    const int64_t floor_records = bench.control.Receive();
    const double floor_rate = static_cast<double>(floor_records) / SecondsSince(floor_start);

    std::vector<DaxMessage> records(kTxBatch);
    for (uint32_t i = 0; i < kTxBatch; ++i) records[i] = ClassicFrame(0x200 + i % 0x100);
    bench.control.Ask("echo 0 0");
    const int64_t before = bench.control.Ask("transmitted 0");
    uint64_t refusals = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kTxBatches; ++i) {
        while (!bench.library.vyrdaxTxMessages(handle, records.data(), DAX_NETWORK_HS_CAN, kTxBatch))
            ++refusals;
    }
    AwaitTransmitted(bench, before + int64_t{kTxBatch} * kTxBatches);
    const double rate = static_cast<double>(kTxBatch) * kTxBatches / SecondsSince(start);
    bench.control.Ask("echo 0 1");

    Note("tx_floor_records_per_second", floor_rate);
    Note("tx_records_per_second", rate);
    Note("tx_refusals", static_cast<double>(refusals));
    Report("tx_ratio", rate / floor_rate);
}

void MeasureRoundTrip(Bench& bench, DaxHandle handle) {
    const std::vector<uint8_t> frame = EncodedTransmitFrames(1);
    const size_t answer_size = bench.control.Ask("rx-frame-size");
    std::vector<uint8_t> answer(answer_size);
    std::vector<double> floor_times;
    bench.control.Send("floor-echo %d %zu", kRoundTrips, frame.size());
    for (int i = 0; i < kRoundTrips; ++i) {
        const auto start = Clock::now();
        if (!WriteAll(bench.floor, frame.data(), frame.size()) ||
            !ReadAll(bench.floor, answer.data(), answer_size)) {
            throw std::runtime_error("the floor's connection broke");
        }
        floor_times.push_back(SecondsSince(start));
    }
    bench.control.Receive();

    const DaxMessage transmitted = ClassicFrame(0x321);
    std::vector<DaxMessage> records(DAX_MAX_MESSAGES);
    std::vector<double> times;
    for (int i = 0; i < kRoundTrips; ++i) {
        const auto start = Clock::now();
        if (!bench.library.vyrdaxTxMessages(handle, &transmitted, DAX_NETWORK_HS_CAN, 1)) continue;
        bool echoed = false;
        while (!echoed && SecondsSince(start) < kGiveUp) {
            bench.library.vyrdaxWaitForRxMessagesWithTimeOut(handle, kPatience);
            int32_t count = 0;
            int32_t errors = 0;
            bench.library.vyrdaxGetMessages(handle, records.data(), &count, &errors);
            echoed = std::any_of(records.begin(), records.begin() + count, [](const DaxMessage& record) {
                return record.status & DAX_STATUS_TRANSMITTED;
            });
        }
        times.push_back(SecondsSince(start));
    }

    Note("rtt_floor_microseconds", Median(floor_times) * 1e6);
    Note("rtt_microseconds", Median(times) * 1e6);
    Report("rtt_ratio", Median(times) / Median(floor_times));
}

}  // namespace

void MeasureTraffic(Bench& bench, DaxHandle handle) {
    MeasureReceiving(bench, handle);
    MeasureTransmitting(bench, handle);
    MeasureRoundTrip(bench, handle);
}

}  // namespace vyrdax::bench
