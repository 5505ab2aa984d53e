// A simulated device: an endpoint of byte streams that knows nothing of the links that carry them.
//
// What it does with the bytes is up to each channel's personality. That is the Application, whose commands
// the topics (sim/topics/) answer, until something like a bootloader takes over.
//
// Any thread may call anything. Personalities, topics and timers run under the device's one lock, which
// its holder may take again; what they send goes out in one piece when that lock is given up.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>
#include <vector>

#include "catalogue/networks.h"
#include "models/device_port.h"
#include "sim/link.h"
#include "sim/scheduler.h"

namespace vyrdax::sim {

class Bus;
class Device;

// One host on one channel. It may be kept: what is sent after the host has left goes nowhere.
struct Peer {
    Device* device;
    uint64_t link_id;
    Channel channel;

    void Send(ByteView bytes) const;
};

class Personality {
public:
    virtual ~Personality() = default;

    // The stream comes cut anywhere.
    virtual void Receive(const Peer& from, ByteView bytes) = 0;
};

// A part of a device's state. A device has at most one of each class, made from the device on first use.
class Topic {
public:
    virtual ~Topic() = default;

    // The device starts afresh: forget what it would not keep.
    virtual void OnRestart() {}
    virtual void OnDetach(uint64_t /*link_id*/) {}
};

class Device {
public:
    // Holds the device's lock.
    class Guard {
    public:
        explicit Guard(Device& device);
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

    private:
        Device& device_;
    };

    template <typename T>
    class Locked {
    public:
        explicit Locked(Device& device) : guard_(device), topic_(device.FindOrMake<T>()) {}
        T* operator->() const { return &topic_; }
        T& operator*() const { return topic_; }

    private:
        Guard guard_;
        T& topic_;
    };

    // The serial number names the model. Throws std::invalid_argument when it names none. No
    // channels stands for as many as the model has.
    Device(uint32_t serial_number, uint32_t channel_count, Bus& bus);
    ~Device();

    uint32_t SerialNumber() const { return port_->GetSerialNumber(); }
    DeviceType Type() const { return port_->GetDeviceType(); }
    // The model's facts, as the library has them.
    const DevicePort& Port() const { return *port_; }
    uint32_t ChannelCount() const { return channel_count_; }
    Bus& GetBus() const { return bus_; }

    // The topic, locked for as long as the result lives: `device.Get<Traffic>()->IsOn()`.
    template <typename T>
    Locked<T> Get() {
        return Locked<T>(*this);
    }

    // For links.

    void Attach(Link& link);
    void Detach(Link& link);
    void Receive(Link& link, Channel channel, ByteView bytes);
    bool IsPresent();
    size_t LinkCount();

    // For personalities and topics.

    // To every host, as it stands; a test sends garbage this way.
    void Send(ByteView bytes, Channel channel = kMainChannel);
    // The most that any host has yet to take.
    size_t Backlog();
    // Hands bytes to whichever personality the peer's channel has now.
    void Dispatch(const Peer& from, ByteView bytes);
    // Null hands the channel back to the application. A personality may replace itself, and may have a
    // channel beyond ChannelCount.
    void SetPersonality(std::shared_ptr<Personality> personality, Channel channel = kMainChannel);
    bool RunsApplication(Channel channel = kMainChannel);
    // As after power-on, with the application on every channel. Links stay as they are.
    void Restart();
    // Runs `task` under the lock on the device's own thread. Takes no lock of the device's itself.
    void After(Duration delay, Scheduler::Task task);
    // Whether its thread has nothing to do now, and its hosts have been handed all that it sent.
    bool IsSettled();

    // Faults.

    // A silent device hears nothing and says nothing.
    void SetSilent(bool silent);
    // A stalled device leaves what hosts send waiting in the link.
    void SetStalled(bool stalled);
    // A stalled device reads this many more bytes of what each host sends, where the link is a socket: a
    // slow reader.
    void LetThrough(size_t bytes);
    void DropLink(Hangup how = Hangup::Orderly);
    // Unplugged, the device drops its links and cannot be found or opened. It keeps its state.
    void Vanish();
    void Return();
    // Sees every answer before it is sent, and may change or empty it. Null ends that.
    void Tamper(std::function<void(Bytes& answer)> tamper);

private:
    friend struct Peer;

    struct Connection {
        Link* link;
        uint64_t id;
        std::map<Channel, Bytes> outbox;

        void Queue(Channel channel, ByteView bytes);
    };

    template <typename T>
    T& FindOrMake() {
        std::unique_ptr<Topic>& topic = topics_[typeid(T)];
        if (!topic) topic = std::make_unique<T>(*this);
        return static_cast<T&>(*topic);
    }

    bool IsDeaf() const { return silent_ || !present_; }
    void Flush();
    void SetPresent(bool present);

    const std::unique_ptr<const DevicePort> port_;
    const uint32_t channel_count_;
    Bus& bus_;
    Scheduler scheduler_;

    std::recursive_mutex mutex_;  // guards all below
    int lock_depth_ = 0;
    std::vector<Connection> connections_;
    uint64_t next_link_id_ = 0;
    bool present_ = true;
    bool silent_ = false;
    bool stalled_ = false;
    std::function<void(Bytes&)> tamper_;
    std::map<std::type_index, std::unique_ptr<Topic>> topics_;
    std::map<Channel, std::shared_ptr<Personality>> personalities_;
};

}  // namespace vyrdax::sim
