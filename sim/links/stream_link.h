// A link that carries a device's main channel unchanged over one connection.
#pragma once

#include "sim/device.h"
#include "sim/links/buffered_stream.h"

namespace vyrdax::sim {

// Attached from its construction until either side ends the connection.
class StreamLink final : public Link {
public:
    StreamLink(Device& device, os::FileDescriptor connection) : stream_(std::move(connection)) {
        device.Attach(*this);
        stream_.Start([this, &device](ByteView bytes) { device.Receive(*this, kMainChannel, bytes); },
                      [this, &device] { device.Detach(*this); });
    }
    ~StreamLink() override { stream_.Finish(); }

    bool HasEnded() const { return stream_.HasEnded(); }

    void Send(Channel channel, ByteView bytes) override {
        if (channel == kMainChannel) stream_.Write(bytes);
    }
    size_t Backlog() const override { return stream_.Backlog(); }
    void Drop(Hangup how) override { stream_.HangUp(how); }
    void SetStalled(bool stalled) override { stream_.SetStalled(stalled); }
    void LetThrough(size_t bytes) override { stream_.LetThrough(bytes); }

private:
    BufferedStream stream_;
};

}  // namespace vyrdax::sim
