// The simulator's end of the floor: a bare TCP peer that moves the bytes that a device would, without the
// device. What it sends is encoded once, ahead of time, so that it is never what limits the floor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyrdax::bench {

// The bytes of `count` received classic CAN frames, as a device sends them, numbered as the load numbers
// them.
std::vector<uint8_t> EncodedReceivedFrames(size_t count);

class FloorPeer {
public:
    FloorPeer();
    ~FloorPeer();
    FloorPeer(const FloorPeer&) = delete;
    FloorPeer& operator=(const FloorPeer&) = delete;

    uint16_t Port() const { return port_; }
    // Takes the host's connection, which it has made already.
    bool Accept();

    // Writes `count` received frames.
    bool SendBurst(size_t count);
    // Reads `bytes` and cuts them into frames of `frame_size`, each filling a record; returns the records.
    int64_t TakeTransmitted(size_t bytes, size_t frame_size);
    // Answers each frame of `frame_size` with one received frame, `rounds` times; returns the rounds.
    int64_t Echo(size_t rounds, size_t frame_size);

private:
    int listener_ = -1;
    int connection_ = -1;
    uint16_t port_ = 0;
    std::vector<uint8_t> burst_;
    size_t burst_frames_ = 0;
    std::vector<uint8_t> input_;
};

}  // namespace vyrdax::bench
