// IPv4 sockets, UDP and TCP. No operation raises SIGPIPE or is cut short by a signal.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/os/file_descriptor.h"
#include "platform/os/poll.h"

namespace vyrdax::os {

// First octet first, as on the wire and in a device record.
using Ipv4Address = std::array<uint8_t, 4>;

inline constexpr Ipv4Address kLoopback{127, 0, 0, 1};

// Four decimal numbers joined by points.
std::optional<Ipv4Address> ParseIpv4(std::string_view text);

struct SocketAddress {
    Ipv4Address address{};
    uint16_t port = 0;

    std::string AddressText() const;
    bool operator==(const SocketAddress&) const = default;
};

enum class SocketType { Udp, Tcp };

// Why an operation failed, as far as callers tell failures apart.
enum class SocketError { None, WouldBlock, TimedOut, DatagramTooLarge, Refused, Other };

// One thread may receive while another sends.
class SocketHandle {
public:
    static constexpr Milliseconds kReplyWait = 5000ms;

    explicit SocketHandle(SocketType type);
    SocketHandle(SocketHandle&& other) noexcept;
    SocketHandle& operator=(SocketHandle&& other) noexcept;

    bool IsValid() const { return static_cast<bool>(descriptor_); }
    // For polling several at once, and for a user that goes on with a connected stream as a plain file.
    const FileDescriptor& Descriptor() const { return descriptor_; }
    FileDescriptor TakeDescriptor() { return std::move(descriptor_); }
    // The reason for this socket's latest failure.
    SocketError LastError() const { return last_error_; }

    bool Bind(const SocketAddress& local);
    // For UDP this fixes the peer.
    bool Connect(const SocketAddress& peer, Milliseconds timeout = kReplyWait);
    bool Listen();
    // Nothing when no connection is waiting.
    std::optional<SocketHandle> Accept();
    std::optional<SocketAddress> GetLocalAddress();
    std::optional<SocketAddress> GetPeerAddress();

    bool SetReceiveBufferSize(int bytes);
    bool SetSendBufferSize(int bytes);
    // Whether Receive and ReceiveFrom fail with WouldBlock in place of waiting.
    bool SetNonBlocking(bool on);
    // Sends small writes at once in place of gathering them.
    bool SetNoDelay();
    // Before Bind: lets other sockets have the same address and port.
    bool SetReuseAddress();
    // Joins the group on one interface, and keeps the socket's multicast traffic, in and out, to that one.
    bool JoinGroup(const Ipv4Address& group, const Ipv4Address& local, uint32_t interface_index);

    // Whether the socket became ready in time; nothing when the poll itself failed. An ended or failed
    // connection counts as ready, so that the next operation reports it.
    std::optional<bool> PollReadable(Milliseconds timeout, const Waker* waker = nullptr);
    std::optional<bool> PollWritable(Milliseconds timeout);

    // What one receive brings: 0 at the end of a stream. A datagram that does not fit is a failure.
    std::optional<size_t> Receive(MutableByteView buffer);
    // Fails with WouldBlock when nothing is waiting, whatever the socket's mode.
    std::optional<size_t> ReceiveWaiting(MutableByteView buffer);
    std::optional<size_t> ReceiveFrom(MutableByteView buffer, SocketAddress& sender);

    // Fails when the peer takes nothing for `stall_limit`; a peer that goes on taking, however slowly, is
    // waited for.
    bool SendAll(ByteView data, Milliseconds stall_limit = kReplyWait);
    // As SendAll, and says how much the peer took before it stalled: all of `data` on success; nothing when
    // the socket has failed.
    std::optional<size_t> SendUntilStalled(ByteView data, Milliseconds stall_limit);
    // As much as the peer takes within about `wait`, which may be nothing; nothing when the socket has
    // failed.
    std::optional<size_t> SendSome(ByteView data, Milliseconds wait);
    // As much as there is room for now; 0 also on failure.
    size_t SendWithoutWaiting(ByteView data);
    bool SendTo(ByteView datagram, const SocketAddress& peer);

    // One exchange of datagrams on a connected socket; the length of the reply.
    std::optional<size_t> Request(ByteView request, MutableByteView reply);

private:
    explicit SocketHandle(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

    bool Fail(SocketError error);
    bool Check(long result);
    bool SetOption(int level, int name, int value);
    std::optional<bool> PollOne(PollEntry entry, Milliseconds timeout, const Waker* waker);
    std::optional<size_t> ReceiveMessage(MutableByteView buffer, int flags, SocketAddress* sender);
    void DiscardWaitingDatagrams();

    FileDescriptor descriptor_;
    std::atomic<SocketError> last_error_ = SocketError::None;
};

}  // namespace vyrdax::os
