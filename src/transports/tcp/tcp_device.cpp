#include "transports/tcp/tcp_device.h"

#include <algorithm>
#include <bit>

namespace vyrdax {
namespace {

constexpr auto kConnectLimit = 1000ms;
constexpr auto kWriteStallLimit = 100ms;
constexpr auto kPurgeLimit = 100ms;
constexpr size_t kPurgeBlockSize = 256;

}  // namespace

DravikTCPDevice::DravikTCPDevice(const DaxDevice& record)
    : cvyrdaxDevice(DeviceType{record.deviceType}, record.serialNumber), record_(record) {}

std::unique_ptr<cvyrdaxDevice> DravikTCPDevice::Clone() const {
    auto twin = std::make_unique<DravikTCPDevice>(record_);
    twin->SetDeviceType(GetDeviceType());
    return twin;
}

const os::Ipv4Address& DravikTCPDevice::ChooseLocalAddress() {
    if (const auto table = os::GetIpAddrTableCopy()) {
        const auto row = std::ranges::find(*table, record_.portHandle, &os::IpAddressRow::interface_index);
        local_address_ = row == table->end() ? os::Ipv4Address{} : row->address;
    }
    return local_address_;
}

bool DravikTCPDevice::Open() {
    if (IsOpen()) return true;
    const os::SocketAddress device{std::bit_cast<os::Ipv4Address>(record_.ipv4Address), record_.tcpPort};
    // Linux would take a missing address for this machine's.
    if (device.address == os::Ipv4Address{}) return false;

    os::SocketHandle socket(os::SocketType::Tcp);
    if (!socket.SetNonBlocking(true)) return false;
    socket.Bind({ChooseLocalAddress()});  // should it fail, the system chooses
    if (!socket.Connect(device, kConnectLimit)) return false;
    socket.SetNoDelay();

    socket_ = std::move(socket);
    SetOpen(true);
    registration_.RegisterSerial(GetSerialNumber());
    return true;
}

void DravikTCPDevice::Close() {
    if (!IsOpen()) return;
    SetOpen(false);
    socket_.reset();
    registration_.Release();
}

bool DravikTCPDevice::Purge() {
    const Deadline deadline(kPurgeLimit);
    std::array<uint8_t, kPurgeBlockSize> block;
    auto count = Read(block);
    if (!count) return true;
    for (; count == block.size(); count = Read(block)) {
        if (deadline.Expired()) return false;
    }
    // The line has fallen quiet only if it did so in time.
    return !deadline.Expired();
}

bool DravikTCPDevice::WaitForData(Milliseconds timeout) {
    return IsOpen() && socket_->PollReadable(timeout, &waker_).value_or(false);
}

std::optional<size_t> DravikTCPDevice::Read(MutableByteView buffer) {
    if (!IsOpen()) return std::nullopt;
    const auto count = socket_->Receive(buffer);
    if (!count && socket_->LastError() == os::SocketError::WouldBlock) return 0;
    return count;
}

bool DravikTCPDevice::Write(ByteView data) {
    if (!IsOpen() || IsWriteCut()) return false;
    return EndWrite(data.size(), socket_->SendUntilStalled(data, kWriteStallLimit));
}

std::optional<size_t> DravikTCPDevice::WriteSome(ByteView data, Milliseconds wait) {
    if (!IsOpen()) return std::nullopt;
    return socket_->SendSome(data, wait);
}

size_t DravikTCPDevice::WriteWithoutWaiting(ByteView data) {
    return IsOpen() ? socket_->SendWithoutWaiting(data) : 0;
}

std::optional<bool> DravikTCPDevice::IsTransmitReady() {
    if (!IsOpen()) return std::nullopt;
    return socket_->PollWritable(0ms);
}

}  // namespace vyrdax
