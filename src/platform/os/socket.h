// IPv4 sockets, UDP and TCP. No operation raises SIGPIPE or is cut short by a signal.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/os/descriptor.h"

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

// Lets one thread cut another's poll short. A Wake that no poll has seen yet ends the next one.
class Waker {
public:
    Waker();

    void Wake();

private:
    friend class SocketHandle;
    Descriptor event_;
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
    // The reason for this socket's latest failure.
    SocketError LastError() const { return last_error_; }

    bool Bind(const SocketAddress& local);
    // For UDP this fixes the peer.
    bool Connect(const SocketAddress& peer, Milliseconds timeout = kReplyWait);
    bool Listen();
    // Does not wait: poll for readability first.
    std::optional<SocketHandle> Accept();
    std::optional<SocketAddress> GetLocalAddress();
    std::optional<SocketAddress> GetPeerAddress();

    bool SetReceiveBufferSize(int bytes);
    bool SetSendBufferSize(int bytes);
    // Whether Receive and ReceiveFrom fail with WouldBlock in place of waiting.
    bool SetNonBlocking(bool on);
    // Sends small writes at once in place of gathering them.
    bool SetNoDelay();

    // Whether the socket became ready in time; nothing when the poll itself failed. An ended or failed
    // connection counts as ready, so that the next operation reports it.
    std::optional<bool> PollReadable(Milliseconds timeout, Waker* waker = nullptr);
    std::optional<bool> PollWritable(Milliseconds timeout);

    struct PollEntry {
        SocketHandle* socket;
        bool want_read = true;
        bool want_write = false;
        bool readable = false;
        bool writable = false;
    };
    // Waits until one of the sockets is ready, the waker is woken or the time is up; false on failure.
    static bool Poll(std::span<PollEntry> entries, Milliseconds timeout, Waker* waker = nullptr);

    // What one receive brings: 0 at the end of a stream. A datagram that does not fit is a failure.
    std::optional<size_t> Receive(MutableByteView buffer);
    std::optional<size_t> ReceiveFrom(MutableByteView buffer, SocketAddress& sender);

    // Sends what the system takes without waiting, perhaps nothing, and returns its length.
    std::optional<size_t> SendSome(ByteView data);
    // Fails when the peer takes nothing for `stall_limit`.
    bool SendAll(ByteView data, Milliseconds stall_limit = kReplyWait);
    bool SendTo(ByteView datagram, const SocketAddress& peer);

    // One exchange of datagrams on a connected socket; the length of the reply.
    std::optional<size_t> Request(ByteView request, MutableByteView reply);

private:
    SocketHandle(SocketType type, Descriptor descriptor);

    bool Fail(SocketError error);
    bool Check(long result);
    bool SetOption(int level, int name, int value);
    std::optional<bool> PollOne(PollEntry entry, Milliseconds timeout, Waker* waker);
    void DiscardWaitingDatagrams();

    SocketType type_;
    Descriptor descriptor_;
    std::atomic<SocketError> last_error_ = SocketError::None;
};

}  // namespace vyrdax::os
