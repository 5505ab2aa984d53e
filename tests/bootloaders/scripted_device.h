// A transport that keeps what is written to it, and reads back what a test has lined up.
#pragma once

#include <deque>

#include "transports/transport.h"

namespace vyrdax::test {

class ScriptedDevice final : public cvyrdaxDevice {
public:
    explicit ScriptedDevice(uint32_t serial_number = 12345)
        : cvyrdaxDevice(DeviceType::Talmo2, serial_number) {}

    std::unique_ptr<cvyrdaxDevice> Clone() const override { return std::make_unique<ScriptedDevice>(); }
    bool Open() override { return SetOpen(true), true; }
    void Close() override { SetOpen(false); }
    bool Purge() override { return ++purges, true; }
    // Waits for nothing: what is lined up has come.
    bool WaitForData(Milliseconds) override { return !reads.empty(); }

    std::optional<size_t> Read(MutableByteView buffer) override {
        if (reads.empty()) return 0;
        const size_t count = CopyBytes(reads.front(), buffer);
        reads.front().erase(reads.front().begin(), reads.front().begin() + static_cast<ptrdiff_t>(count));
        if (reads.front().empty()) reads.pop_front();
        return count;
    }

    bool Write(ByteView data) override {
        if (refusals > 0) return --refusals, false;
        written.emplace_back(data.begin(), data.end());
        if (!answers.empty()) {
            reads.push_back(answers.front());
            answers.pop_front();
        }
        return true;
    }

    std::deque<Bytes> reads;    // no read spans two of these
    std::deque<Bytes> answers;  // each write moves one to `reads`
    std::vector<Bytes> written;
    size_t refusals = 0;
    size_t purges = 0;
};

}  // namespace vyrdax::test
