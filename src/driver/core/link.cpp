#include "driver/core/link.h"

#include <algorithm>
#include <vector>

#include "platform/threads/thread.h"

namespace vyrdax {
namespace {

constexpr Milliseconds kLongestWait = 100ms;
constexpr Milliseconds kPollInterval = 10ms;
constexpr Milliseconds kDrainLimit = 10s;
// No link takes this long over one frame: it was cut, and is swallowing the frames behind it.
constexpr Milliseconds kFrameLimit = 1s;

uint32_t ChannelsOf(cvyrdaxDevice& transport) {
    const IMultiChannelDevice* channels = transport.AsMultiChannel();
    return channels ? std::clamp(channels->ChannelCount(), kMainChannel + 1, kChannelCount) : 1;
}

Error WriteError(const cvyrdaxDevice& transport, uint32_t channel) {
    return channel == kMainChannel && transport.IsEthernetTransport() ? Error::PcapTxFailed
                                                                      : Error::SendFailed;
}

}  // namespace

class Link::ReceiveThread final : public OThread {
public:
    ReceiveThread(Link& link, Milliseconds disconnect_timeout)
        : OThread("vyrdax rx"),
          link_(link),
          transport_(*link.transport_),
          channels_(transport_.AsMultiChannel()),
          streams_(ChannelsOf(transport_)),
          disconnect_timeout_(disconnect_timeout) {}
    ~ReceiveThread() override { StopAndJoin(); }

private:
    struct Stream {
        FrameSplitter splitter{Direction::ToHost};
        TimePoint frame_began;
    };

    void Run() override {
        try {
            while (link_.up_) Pass();
        } catch (...) {
            link_.GoDown(Error::DeviceDisconnected);
            throw;
        }
    }

    void Pass() {
        transport_.WaitForData(std::min(link_.listener_.OnPass(), kLongestWait));
        if (!link_.up_) return;
        const TimePoint now = Now();
        const std::optional<size_t> count = ReadAll(now);
        if (!count) return link_.GoDown(Error::DeviceDisconnected);
        if (*count > 0) {
            hasty_passes_ = 0;
        } else {
            AvoidSpinning(now);
        }
        // Also while answers come: they do not show traffic.
        CheckSilence(now);
        last_pass_ = now;
    }

    std::optional<size_t> ReadAll(TimePoint now) {
        if (channels_ && !channels_->PumpReceive()) return std::nullopt;
        size_t total = 0;
        for (uint32_t channel = 0; channel < streams_.size(); ++channel) {
            const MutableByteView room = streams_[channel].splitter.Room();
            const auto count = channels_ ? channels_->ReadChannel(room, channel) : transport_.Read(room);
            if (!count || (!channels_ && !transport_.IsReceiveComplete().has_value())) return std::nullopt;
            Deliver(channel, *count, now);
            total += *count;
        }
        return total;
    }

    void Deliver(uint32_t channel, size_t count, TimePoint now) {
        auto& [splitter, frame_began] = streams_[channel];
        const size_t held = splitter.Pending();
        splitter.Commit(count);
        if (count > 0 && link_.listener_.OnFrames(splitter, channel)) last_traffic_ = now;

        if (held == 0 || splitter.Pending() != held + count) {
            frame_began = now;
        } else if (now - frame_began > kFrameLimit) {
            splitter.AbandonPending();
            link_.listener_.OnFrames(splitter, channel);
            frame_began = now;
        }
    }

    // A device gets its chance to answer a probe first, so a host that was itself held up does not lose it.
    void CheckSilence(TimePoint now) {
        const TimePoint silent_since = std::max(last_traffic_, link_.watched_since_.load());
        if (silent_since > now - disconnect_timeout_ / 3) return;
        if (probed_ < silent_since) {
            probed_ = now;
            link_.listener_.OnSilence();
        } else if (now - probed_ > disconnect_timeout_ * 2 / 3) {
            link_.GoDown(Error::DeviceNotResponding);
        }
    }

    // A stream that has ended is always ready to read, and never has anything.
    void AvoidSpinning(TimePoint now) {
        hasty_passes_ = now - last_pass_ < 1ms ? hasty_passes_ + 1 : 0;
        if (hasty_passes_ > 4) IsStopRequested(2 * kPollInterval);
    }

    Link& link_;
    cvyrdaxDevice& transport_;
    IMultiChannelDevice* const channels_;
    std::vector<Stream> streams_;
    const Milliseconds disconnect_timeout_;
    TimePoint last_traffic_ = Now();
    TimePoint last_pass_;
    TimePoint probed_;
    unsigned hasty_passes_ = 0;
};

class Link::TransmitThread final : public OThread {
public:
    explicit TransmitThread(Link& link) : OThread("vyrdax tx"), link_(link), transport_(*link.transport_) {}
    ~TransmitThread() override { StopAndJoin(); }

private:
    void Run() override {
        while (link_.queue_.WaitForWork()) {
            const std::optional<bool> ready = transport_.IsTransmitReady();
            if (!ready) {
                link_.errors_.Add(WriteError(transport_, kMainChannel));
                return link_.queue_.Close();
            }
            // A transport has no way to say when it becomes ready.
            if (!*ready || !SendQueued()) IsStopRequested(1ms);
        }
    }

    bool SendQueued() {
        IMultiChannelDevice* channels = transport_.AsMultiChannel();
        bool sent_any = false;
        for (uint32_t channel = 0; channel < channel_count_; ++channel) {
            if (channels && !channels->IsChannelTransmitReady(channel)) continue;
            link_.queue_.Take(channel, batch_);
            if (batch_.size == 0) continue;
            link_.Write(transport_, batch_.View(), channel);
            link_.queue_.Sent(channel);
            sent_any = true;
        }
        return sent_any;
    }

    Link& link_;
    cvyrdaxDevice& transport_;
    const uint32_t channel_count_ = ChannelsOf(transport_);
    TransmitQueue::Batch batch_;
};

Link::Link(ErrorQueue& errors, LinkListener& listener) : errors_(errors), listener_(listener) {}

Link::~Link() = default;

void Link::SetTransport(std::unique_ptr<cvyrdaxDevice> transport) {
    Close();
    const std::lock_guard lock(transport_mutex_);
    transport_ = std::move(transport);
}

std::optional<Error> Link::Open() {
    {
        const std::lock_guard lock(transport_mutex_);
        if (!transport_ || !transport_->Open()) return Error::ConnectFailed;
    }
    // A transport whose readers do not start stays silent, which the first request finds out.
    transport_->StartReaders();
    transmit_thread_ = std::make_unique<TransmitThread>(*this);
    // The queue is closed before the transport is, and calls this only while it is open.
    queue_.Open(ChannelsOf(*transport_), [this](ByteView bytes) {
        const std::unique_lock lock(write_mutex_, std::try_to_lock);
        return lock && !transport_->AsMultiChannel() ? transport_->WriteWithoutWaiting(bytes) : 0;
    });
    if (!transmit_thread_->Start()) return Error::TxThreadStartFailed;
    return std::nullopt;
}

std::optional<Error> Link::WaitForQuietLine(Milliseconds limit) {
    constexpr int kGoodPurgesNeeded = 4;
    queue_.Drain(Deadline(kDrainLimit).Remaining());
    SleepFor(11ms);
    transport_->Purge();
    if (!transport_->WaitForData(5ms)) return std::nullopt;

    // Only a purge that fails can end it: a host that is slow to get to the next one is not the device's
    // fault.
    const Deadline deadline(limit);
    for (int good = 0; good < kGoodPurgesNeeded; SleepFor(kPollInterval)) {
        good = transport_->Purge() ? good + 1 : 0;
        if (good == 0 && deadline.Expired()) return Error::UsbPurgeFailed;
    }
    return std::nullopt;
}

std::optional<Error> Link::StartReceiving(Milliseconds disconnect_timeout) {
    receive_thread_ = std::make_unique<ReceiveThread>(*this, disconnect_timeout);
    listener_.OnReceiving(true);
    up_ = true;
    if (!receive_thread_->Start()) return Error::RxThreadStartFailed;
    return std::nullopt;
}

bool Link::Drain() {
    const Deadline deadline(kDrainLimit);
    const auto written = [&] {
        return !up_ ||
               WithTransport(true, [](auto& transport) { return transport.GetTransmitQueueBytes() == 0; });
    };
    return queue_.Drain(deadline.Remaining()) && PollUntil(deadline.Remaining(), kPollInterval, written);
}

void Link::Close() {
    if (!transport_) return;
    if (transmit_thread_) {
        if (up_ && !Drain()) errors_.Add(Error::TxNotComplete);
        GoDown(std::nullopt);
        transport_->InterruptWait();
        receive_thread_.reset();
        transmit_thread_.reset();
        transport_->StopReaders();
    }
    const std::lock_guard lock(transport_mutex_);
    transport_->Close();
}

void Link::WatchForSilence(bool on) {
    watched_since_ = on ? Now() : TimePoint::max();
}

bool Link::WriteNow(ByteView frame) {
    return WithTransport(false, [&](cvyrdaxDevice& transport) {
        return transport.IsOpen() && Write(transport, frame, kMainChannel);
    });
}

bool Link::Write(cvyrdaxDevice& transport, ByteView bytes, uint32_t channel) {
    const std::lock_guard lock(write_mutex_);
    IMultiChannelDevice* channels = transport.AsMultiChannel();
    const bool written = channels ? channels->WriteChannel(bytes, channel) : transport.Write(bytes);
    if (!written) errors_.Add(WriteError(transport, channel));
    return written;
}

void Link::GoDown(std::optional<Error> reason) {
    // The reason comes first, so that whoever sees the link down finds it.
    if (reason) errors_.Add(*reason);
    up_ = false;
    queue_.Close();
    listener_.OnReceiving(false);
}

}  // namespace vyrdax
