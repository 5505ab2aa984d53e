#include "platform/os/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace vyrdax::os {
namespace {

// A sockaddr_in in the forms that the socket calls take.
struct SystemAddress {
    SystemAddress() = default;
    explicit SystemAddress(const SocketAddress& from) {
        value.sin_family = AF_INET;
        value.sin_port = htons(from.port);
        std::memcpy(&value.sin_addr, from.address.data(), from.address.size());
    }

    sockaddr* Generic() { return reinterpret_cast<sockaddr*>(&value); }

    SocketAddress Typed() const {
        SocketAddress typed{.port = ntohs(value.sin_port)};
        std::memcpy(typed.address.data(), &value.sin_addr, typed.address.size());
        return typed;
    }

    sockaddr_in value{};
    socklen_t length = sizeof value;
};

SocketError ErrorOf(int code) {
    switch (code) {
        case EAGAIN:
            return SocketError::WouldBlock;
        case ETIMEDOUT:
            return SocketError::TimedOut;
        case EMSGSIZE:
            return SocketError::DatagramTooLarge;
        case ECONNREFUSED:
            return SocketError::Refused;
        default:
            return SocketError::Other;
    }
}

template <typename Call>
auto ThroughSignals(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) result = call();
    return result;
}

}  // namespace

std::optional<Ipv4Address> ParseIpv4(std::string_view text) {
    Ipv4Address address;
    if (inet_pton(AF_INET, std::string(text).c_str(), address.data()) != 1) return std::nullopt;
    return address;
}

std::string SocketAddress::AddressText() const {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, address.data(), text, sizeof text);
    return text;
}

SocketHandle::SocketHandle(SocketType type)
    : descriptor_(socket(AF_INET, (type == SocketType::Udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0)) {
    Check(descriptor_.Get());
}

SocketHandle::SocketHandle(SocketHandle&& other) noexcept
    : descriptor_(std::move(other.descriptor_)), last_error_(other.LastError()) {}

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
    descriptor_ = std::move(other.descriptor_);
    last_error_ = other.LastError();
    return *this;
}

bool SocketHandle::Fail(SocketError error) {
    last_error_ = error;
    return false;
}

bool SocketHandle::Check(long result) {
    return result >= 0 || Fail(ErrorOf(errno));
}

bool SocketHandle::Bind(const SocketAddress& local) {
    SystemAddress address(local);
    return Check(bind(descriptor_.Get(), address.Generic(), address.length));
}

bool SocketHandle::Connect(const SocketAddress& peer, Milliseconds timeout) {
    const int mode = fcntl(descriptor_.Get(), F_GETFL);
    if (!Check(mode) || !SetNonBlocking(true)) return false;
    SystemAddress address(peer);
    int error = connect(descriptor_.Get(), address.Generic(), address.length) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        // A refused connection polls writable too; only its pending error tells it apart.
        error = ETIMEDOUT;
        socklen_t length = sizeof error;
        if (PollWritable(Deadline(timeout).Remaining()).value_or(false)) {
            getsockopt(descriptor_.Get(), SOL_SOCKET, SO_ERROR, &error, &length);
        }
    }
    return SetNonBlocking(mode & O_NONBLOCK) && (error == 0 || Fail(ErrorOf(error)));
}

bool SocketHandle::Listen() {
    return SetNonBlocking(true) && Check(listen(descriptor_.Get(), SOMAXCONN));
}

std::optional<SocketHandle> SocketHandle::Accept() {
    const int accepted = accept4(descriptor_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (!Check(accepted)) return std::nullopt;
    return SocketHandle(FileDescriptor(accepted));
}

std::optional<SocketAddress> SocketHandle::GetLocalAddress() {
    SystemAddress address;
    if (!Check(getsockname(descriptor_.Get(), address.Generic(), &address.length))) return std::nullopt;
    return address.Typed();
}

std::optional<SocketAddress> SocketHandle::GetPeerAddress() {
    SystemAddress address;
    if (!Check(getpeername(descriptor_.Get(), address.Generic(), &address.length))) return std::nullopt;
    return address.Typed();
}

bool SocketHandle::SetOption(int level, int name, int value) {
    return Check(setsockopt(descriptor_.Get(), level, name, &value, sizeof value));
}

bool SocketHandle::SetReceiveBufferSize(int bytes) {
    return SetOption(SOL_SOCKET, SO_RCVBUF, bytes);
}

bool SocketHandle::SetSendBufferSize(int bytes) {
    return SetOption(SOL_SOCKET, SO_SNDBUF, bytes);
}

bool SocketHandle::SetNoDelay() {
    return SetOption(IPPROTO_TCP, TCP_NODELAY, 1);
}

bool SocketHandle::SetReuseAddress() {
    return SetOption(SOL_SOCKET, SO_REUSEADDR, 1);
}

bool SocketHandle::JoinGroup(const Ipv4Address& group, const Ipv4Address& local, uint32_t interface_index) {
    const ip_mreqn request{.imr_multiaddr = SystemAddress({group}).value.sin_addr,
                           .imr_address = SystemAddress({local}).value.sin_addr,
                           .imr_ifindex = static_cast<int>(interface_index)};
    const auto set = [&](int name) {
        return Check(setsockopt(descriptor_.Get(), IPPROTO_IP, name, &request, sizeof request));
    };
    // By default a socket also hears what any other socket of the machine has joined.
    return SetOption(IPPROTO_IP, IP_MULTICAST_ALL, 0) && set(IP_ADD_MEMBERSHIP) && set(IP_MULTICAST_IF);
}

bool SocketHandle::SetNonBlocking(bool on) {
    const int mode = fcntl(descriptor_.Get(), F_GETFL);
    return Check(mode) &&
           Check(fcntl(descriptor_.Get(), F_SETFL, on ? mode | O_NONBLOCK : mode & ~O_NONBLOCK));
}

std::optional<bool> SocketHandle::PollOne(PollEntry entry, Milliseconds timeout, const Waker* waker) {
    if (!IsValid() || !Poll({&entry, 1}, timeout, waker)) {
        Fail(SocketError::Other);
        return std::nullopt;
    }
    return entry.readable || entry.writable;
}

std::optional<bool> SocketHandle::PollReadable(Milliseconds timeout, const Waker* waker) {
    return PollOne({&descriptor_}, timeout, waker);
}

std::optional<bool> SocketHandle::PollWritable(Milliseconds timeout) {
    return PollOne({.descriptor = &descriptor_, .want_read = false, .want_write = true}, timeout, nullptr);
}

std::optional<size_t> SocketHandle::ReceiveMessage(MutableByteView buffer, int flags, SocketAddress* sender) {
    SystemAddress address;
    iovec room{buffer.data(), buffer.size()};
    msghdr message{
        .msg_name = address.Generic(), .msg_namelen = address.length, .msg_iov = &room, .msg_iovlen = 1};
    const ssize_t count = ThroughSignals([&] { return recvmsg(descriptor_.Get(), &message, flags); });
    if (!Check(count)) return std::nullopt;
    // Linux cuts a datagram to fit and calls that a success.
    if (message.msg_flags & MSG_TRUNC) {
        Fail(SocketError::DatagramTooLarge);
        return std::nullopt;
    }
    if (sender) *sender = address.Typed();
    return count;
}

std::optional<size_t> SocketHandle::Receive(MutableByteView buffer) {
    return ReceiveMessage(buffer, 0, nullptr);
}

std::optional<size_t> SocketHandle::ReceiveWaiting(MutableByteView buffer) {
    return ReceiveMessage(buffer, MSG_DONTWAIT, nullptr);
}

std::optional<size_t> SocketHandle::ReceiveFrom(MutableByteView buffer, SocketAddress& sender) {
    return ReceiveMessage(buffer, 0, &sender);
}

size_t SocketHandle::SendWithoutWaiting(ByteView data) {
    const ssize_t sent = send(descriptor_.Get(), data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return sent > 0 ? sent : 0;
}

bool SocketHandle::SendAll(ByteView data, Milliseconds stall_limit) {
    return SendUntilStalled(data, stall_limit) == data.size();
}

std::optional<size_t> SocketHandle::SendUntilStalled(ByteView data, Milliseconds stall_limit) {
    constexpr Milliseconds kSlice = 10ms;
    Deadline stall(stall_limit);
    size_t total = 0;
    while (total < data.size()) {
        const auto sent = SendSome(data.subspan(total), std::min(kSlice, stall.Remaining()));
        if (!sent) return std::nullopt;
        if (*sent != 0) {
            total += *sent;
            stall = Deadline(stall_limit);
        } else if (stall.Expired()) {
            Fail(SocketError::TimedOut);
            return total;
        }
    }
    return total;
}

std::optional<size_t> SocketHandle::SendSome(ByteView data, Milliseconds wait) {
    size_t total = 0;
    for (bool waited = false; total < data.size();) {
        const ByteView rest = data.subspan(total);
        const ssize_t sent = send(descriptor_.Get(), rest.data(), rest.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0) {
            total += sent;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN) {
            Check(sent);
            return std::nullopt;
        } else if (waited) {
            break;
        } else {
            // Linux calls a stream writable only once a good part of its buffer is free, so a slow reader's
            // progress shows only to a send: one short wait, and one more try.
            if (!PollWritable(wait)) return std::nullopt;
            waited = true;
        }
    }
    return total;
}

bool SocketHandle::SendTo(ByteView datagram, const SocketAddress& peer) {
    SystemAddress address(peer);
    return Check(ThroughSignals([&] {
        return sendto(descriptor_.Get(), datagram.data(), datagram.size(), MSG_NOSIGNAL, address.Generic(),
                      address.length);
    }));
}

// Also clears the refusal that an earlier datagram may have left pending.
void SocketHandle::DiscardWaitingDatagrams() {
    constexpr int kMost = 4096;  // a peer that never stops must not hold the caller for ever
    for (int i = 0; i < kMost; ++i) {
        if (recv(descriptor_.Get(), nullptr, 0, MSG_DONTWAIT) < 0 && errno != ECONNREFUSED) return;
    }
}

std::optional<size_t> SocketHandle::Request(ByteView request, MutableByteView reply) {
    // A reply that came too late for its own request would pass for the answer to this one.
    DiscardWaitingDatagrams();
    if (!SendAll(request)) return std::nullopt;
    const auto readable = PollReadable(Deadline(kReplyWait).Remaining());
    if (readable == true) return ReceiveWaiting(reply);
    if (readable) Fail(SocketError::TimedOut);
    return std::nullopt;
}

}  // namespace vyrdax::os
