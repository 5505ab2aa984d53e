#include "sim/device.h"

#include <algorithm>
#include <stdexcept>

#include "models/model.h"
#include "platform/text/serial_number.h"
#include "sim/application.h"

namespace vyrdax::sim {
namespace {

std::unique_ptr<DevicePort> PortOf(uint32_t serial_number) {
    DaxDevice record{};
    record.deviceType = ToCode(DeviceTypeFromSerial(serial_number).value_or(DeviceType::Unknown));
    record.serialNumber = serial_number;
    auto port = CreateDevicePort(record);
    if (!port)
        throw std::invalid_argument("no model has the serial number " + SerialNumberToString(serial_number));
    return port;
}

uint32_t UsualChannelCount(const DevicePort& port) {
    return port.GetModel().links.otherwise == LinkType::QuarrinUsb ? kChannelCount : 1;
}

}  // namespace

void Peer::Send(ByteView bytes) const {
    const Device::Guard guard(*device);
    if (device->IsDeaf()) return;
    Bytes answer(bytes.begin(), bytes.end());
    if (const auto tamper = device->tamper_) tamper(answer);
    for (auto& connection : device->connections_) {
        if (connection.id == link_id) connection.Queue(channel, answer);
    }
}

Device::Guard::Guard(Device& device) : device_(device) {
    device_.mutex_.lock();
    ++device_.lock_depth_;
}

Device::Guard::~Guard() {
    if (--device_.lock_depth_ == 0) device_.Flush();
    device_.mutex_.unlock();
}

void Device::Connection::Queue(Channel channel, ByteView bytes) {
    Bytes& waiting = outbox[channel];
    waiting.insert(waiting.end(), bytes.begin(), bytes.end());
}

Device::Device(uint32_t serial_number, uint32_t channel_count, Bus& bus)
    : port_(PortOf(serial_number)),
      channel_count_(std::min(channel_count != 0 ? channel_count : UsualChannelCount(*port_), kChannelCount)),
      bus_(bus) {}

Device::~Device() {
    scheduler_.Stop();
}

void Device::Flush() {
    for (auto& connection : connections_) {
        for (auto& [channel, bytes] : connection.outbox) {
            if (!bytes.empty()) connection.link->Send(channel, bytes);
            bytes.clear();
        }
    }
}

void Device::Attach(Link& link) {
    const Guard guard(*this);
    connections_.push_back({&link, next_link_id_++});
    if (stalled_) link.SetStalled(true);
    if (!present_) {
        link.Drop(Hangup::Orderly);
        link.SetPresent(false);
    }
}

void Device::Detach(Link& link) {
    const Guard guard(*this);
    const auto found = std::ranges::find(connections_, &link, &Connection::link);
    if (found == connections_.end()) return;
    const uint64_t id = found->id;
    connections_.erase(found);
    for (auto& [type, topic] : topics_) topic->OnDetach(id);
}

void Device::Receive(Link& link, Channel channel, ByteView bytes) {
    const Guard guard(*this);
    const auto found = std::ranges::find(connections_, &link, &Connection::link);
    if (found != connections_.end()) Dispatch({this, found->id, channel}, bytes);
}

void Device::Dispatch(const Peer& from, ByteView bytes) {
    const Guard guard(*this);
    if (IsDeaf() || bytes.empty()) return;
    if (!RunsApplication(from.channel)) {
        const auto personality = personalities_[from.channel];  // a copy: it may replace itself
        personality->Receive(from, bytes);
    } else if (from.channel < channel_count_) {
        FindOrMake<Application>().Receive(from, bytes);
    }
}

bool Device::IsPresent() {
    const Guard guard(*this);
    return present_;
}

size_t Device::LinkCount() {
    const Guard guard(*this);
    return connections_.size();
}

void Device::Send(ByteView bytes, Channel channel) {
    const Guard guard(*this);
    if (IsDeaf()) return;
    for (auto& connection : connections_) connection.Queue(channel, bytes);
}

size_t Device::Backlog() {
    const Guard guard(*this);
    size_t most = 0;
    for (const auto& connection : connections_) most = std::max(most, connection.link->Backlog());
    return most;
}

void Device::SetPersonality(std::shared_ptr<Personality> personality, Channel channel) {
    const Guard guard(*this);
    personalities_[channel] = std::move(personality);
}

bool Device::RunsApplication(Channel channel) {
    const Guard guard(*this);
    return !personalities_[channel];
}

void Device::Restart() {
    const Guard guard(*this);
    personalities_.clear();
    for (auto& [type, topic] : topics_) topic->OnRestart();
}

void Device::After(Duration delay, Scheduler::Task task) {
    scheduler_.After(delay, [this, task = std::move(task)] {
        const Guard guard(*this);
        task();
    });
}

bool Device::IsSettled() {
    return scheduler_.IsIdle() && Backlog() == 0;
}

void Device::SetSilent(bool silent) {
    const Guard guard(*this);
    silent_ = silent;
}

void Device::SetStalled(bool stalled) {
    const Guard guard(*this);
    stalled_ = stalled;
    for (auto& connection : connections_) connection.link->SetStalled(stalled);
}

void Device::LetThrough(size_t bytes) {
    const Guard guard(*this);
    for (auto& connection : connections_) connection.link->LetThrough(bytes);
}

void Device::DropLink(Hangup how) {
    const Guard guard(*this);
    Flush();
    for (auto& connection : connections_) connection.link->Drop(how);
}

void Device::SetPresent(bool present) {
    const Guard guard(*this);
    if (std::exchange(present_, present) == present) return;
    if (!present) DropLink();
    for (auto& connection : connections_) connection.link->SetPresent(present);
}

void Device::Vanish() {
    SetPresent(false);
}

void Device::Return() {
    SetPresent(true);
}

void Device::Tamper(std::function<void(Bytes&)> tamper) {
    const Guard guard(*this);
    tamper_ = std::move(tamper);
}

}  // namespace vyrdax::sim
