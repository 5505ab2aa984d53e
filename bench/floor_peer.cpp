/*
 * Plays the far end of a plain TCP connection, so that the library's traffic can be set against
 * bare socket work. The constructor listens on loopback, and Accept must succeed before any of the
 * transfers, which all use that one connection. SendBurst writes frames, TakeTransmitted reads and
 * cuts them, and Echo answers them one by one. Received bytes pass through the shared input_
 * buffer, so transfers must not overlap.
 */
#include "bench/floor_peer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "bench/whole_transfers.h"
#include "messages/wire/message_frame.h"
#include "sim/bus.h"

namespace vyrdax::bench {
namespace {

constexpr size_t kRecordSize = sizeof(DaxMessage);
static_assert(kRecordSize == 72);
constexpr size_t kReadSize = 64 * 1024;

void SetNoDelay(int descriptor) {
    const int on = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

std::vector<uint8_t> EncodedReceivedFrames(size_t count) {
    Bytes encoded;
    uint8_t number[8] = {};
    for (uint64_t i = 0; i < count; ++i) {
        std::memcpy(number, &i, sizeof number);
        // The identifier cycles through 0x100 to 0x1FF while the payload holds the full number:
        // frame 300 gets 0x12C.
        DaxMessage record = sim::CanFrame(DAX_NETWORK_HS_CAN, 0x100 + (i & 0xFF), number).Record();
        record.hardwareTimeLow = static_cast<uint32_t>(i);
        AppendReceived(record, encoded);
    }
    return {encoded.begin(), encoded.end()};
}

FloorPeer::FloorPeer() : listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), input_(kReadSize) {
    // The port stays zero, so the system picks a free one, and getsockname then tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
}

FloorPeer::~FloorPeer() {
    if (connection_ >= 0) close(connection_);
    close(listener_);
}

bool FloorPeer::Accept() {
    connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection_ >= 0) SetNoDelay(connection_);
    return connection_ >= 0;
}

bool FloorPeer::SendBurst(size_t count) {
    // Encodes only when the count changes; further bursts of the same size just write the kept
    // bytes.
    if (burst_frames_ != count) {
        burst_ = EncodedReceivedFrames(count);
        burst_frames_ = count;
    }
    return WriteAll(connection_, burst_.data(), burst_.size());
}

int64_t FloorPeer::TakeTransmitted(size_t bytes, size_t frame_size) {
    // A zero size would divide by zero below, and a frame larger than the buffer could never be
    // completed.
    if (frame_size == 0 || frame_size > kReadSize) return -1;
    std::vector<DaxMessage> records(kReadSize / frame_size + 1);
    int64_t filled = 0;
    size_t held = 0;
    while (bytes > 0) {
        // Never asks for more than the bytes still due, so later traffic stays in the socket. Less
        // than one frame is held over, so there is always room to read.
        const ssize_t count = read(connection_, input_.data() + held, std::min(kReadSize - held, bytes));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return -1;
        held += static_cast<size_t>(count);
        bytes -= static_cast<size_t>(count);
        // With frames of 100 bytes and 250 held, two are copied out and the remaining 50 move to
        // the front to await the rest.
        const size_t frames = held / frame_size;
        for (size_t i = 0; i < frames; ++i) {
            // Longer frames are cut to the record's 72 bytes; shorter ones fill only its start.
            std::memcpy(&records[i], &input_[i * frame_size], std::min(frame_size, kRecordSize));
        }
        filled += static_cast<int64_t>(frames);
        held -= frames * frame_size;
        std::memmove(input_.data(), input_.data() + frames * frame_size, held);
    }
    return filled;
}

int64_t FloorPeer::Echo(size_t rounds, size_t frame_size) {
    // Encoded before the first round, so the rounds consist of reading and writing alone.
    const std::vector<uint8_t> answer = EncodedReceivedFrames(1);
    if (frame_size > input_.size()) return -1;
    for (size_t round = 0; round < rounds; ++round) {
        if (!ReadAll(connection_, input_.data(), frame_size) ||
            !WriteAll(connection_, answer.data(), answer.size())) {
            return -1;
        }
    }
    return static_cast<int64_t>(rounds);
}

}  // namespace vyrdax::bench
