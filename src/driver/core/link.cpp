#include "driver/core/link.h"

#include <algorithm>
#include <vector>

#include "platform/threads/thread.h"

namespace vyrdax {
namespace {

constexpr Milliseconds kLongestWait = 100ms;
constexpr Milliseconds kPollInterval = 10ms;
constexpr Milliseconds kDrainLimit = 10s;
// How long one try at a write may wait for the transport: short, so that a slow reader's progress shows.
constexpr Milliseconds kWriteSlice = 10ms;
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
    explicit TransmitThread(Link& link) : OThread("vyrdax tx"), link_(link), transport_(*link.transport_) {
        for (uint32_t channel = 0; channel < link.outgoing_.size(); ++channel)
            channels_.push_back({.stalls = StallWatch(transport_, channel)});
    }
    ~TransmitThread() override { StopAndJoin(); }

private:
    enum class Pass { Idle, Moved, Stuck, Failed };

    struct Channel {
        StallWatch stalls;
        Pass pass = Pass::Idle;  // of the last try
    };

    void Run() override {
        while (link_.queue_.WaitForWork()) {
            const Pass pass = SendQueued();
            if (pass == Pass::Failed || IsAnyStalled()) return GiveUp();
            // A transport has no way to say when it takes more.
            if (pass != Pass::Moved) IsStopRequested(1ms);
        }
    }

    void GiveUp() {
        {
            const std::lock_guard lock(link_.write_mutex_);
            link_.cut_ = true;
        }
        link_.GoDown(WriteError(transport_, failed_channel_));
    }

    // One try on each channel that has something to send. Moved when any of them moved.
    Pass SendQueued() {
        const std::lock_guard lock(link_.write_mutex_);
        Pass pass = Pass::Idle;
        for (uint32_t channel = 0; channel < channels_.size(); ++channel) {
            Channel& tried = channels_[channel];
            tried.pass = SendOn(channel);
            if (tried.pass == Pass::Failed) {
                failed_channel_ = channel;
                return Pass::Failed;
            }
            if (tried.pass == Pass::Moved || (tried.pass == Pass::Stuck && pass == Pass::Idle))
                pass = tried.pass;
        }
        return pass;
    }

    Pass SendOn(uint32_t channel) {
        Outgoing& outgoing = link_.outgoing_[channel];
        if (outgoing.Rest().empty()) {
            link_.queue_.Take(channel, outgoing.batch);
            outgoing.sent = 0;
            if (outgoing.batch.size == 0) return Pass::Idle;
        }
        const std::optional<bool> moved = link_.SendRest(transport_, channel);
        return !moved ? Pass::Failed : *moved ? Pass::Moved : Pass::Stuck;
    }

    // Outside the write lock: asking a transport what it holds may take a while.
    bool IsAnyStalled() {
        for (uint32_t channel = 0; channel < channels_.size(); ++channel) {
            Channel& tried = channels_[channel];
            if (tried.pass == Pass::Idle) {
                tried.stalls.Reset();
            } else if (tried.stalls.IsStalled(tried.pass == Pass::Moved)) {
                failed_channel_ = channel;
                return true;
            }
        }
        return false;
    }

    Link& link_;
    cvyrdaxDevice& transport_;
    std::vector<Channel> channels_;  // as many as the link's outgoing streams
    uint32_t failed_channel_ = kMainChannel;
};

bool Link::StallWatch::IsStalled(bool moved) {
    // What the transport holds itself shows its progress too.
    const uint32_t holds = moved ? 0 : TransportHolds();
    if (moved || holds < transport_holds_) since_.reset();
    transport_holds_ = holds;
    if (moved) return false;
    const TimePoint now = Now();
    if (!since_) since_ = now;
    return now - *since_ >= kStallLimit;
}

uint32_t Link::StallWatch::TransportHolds() const {
    const std::optional<uint32_t> own =
        channels_ ? channels_->GetChannelTransmitQueueBytes(channel_) : std::nullopt;
    return own ? *own : transport_.GetTransmitQueueBytes();
}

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
    {
        const std::lock_guard lock(write_mutex_);
        outgoing_.clear();
        outgoing_.resize(ChannelsOf(*transport_));
        cut_ = false;
    }
    transmit_thread_ = std::make_unique<TransmitThread>(*this);
    // The queue is closed before the transport is, and calls this only while it is open. It calls this only
    // while the transmit thread holds nothing of the main channel.
    queue_.Open(ChannelsOf(*transport_), [this](ByteView bytes) {
        const std::unique_lock lock(write_mutex_, std::try_to_lock);
        return lock && !cut_ && !transport_->AsMultiChannel() ? transport_->WriteWithoutWaiting(bytes) : 0;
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
    std::optional<Error> failure;
    const bool written = WithTransport(false, [&](cvyrdaxDevice& transport) {
        const std::lock_guard lock(write_mutex_);
        if (!transport.IsOpen() || cut_ || outgoing_.empty() || frame.size() > TransmitQueue::kCapacity) {
            return false;
        }
        // What the transmit thread has begun goes first.
        bool sent = SendWholeRest(transport, kMainChannel);
        if (sent) {
            Outgoing& outgoing = outgoing_[kMainChannel];
            outgoing.batch.size = CopyBytes(frame, outgoing.batch.storage);
            sent = SendWholeRest(transport, kMainChannel);
        }
        if (!sent) failure = WriteError(transport, kMainChannel);
        return sent;
    });
    if (failure) GoDown(failure);
    return written;
}

std::optional<bool> Link::SendRest(cvyrdaxDevice& transport, uint32_t channel) {
    Outgoing& outgoing = outgoing_[channel];
    if (cut_) return std::nullopt;
    const ByteView rest = outgoing.Rest();
    IMultiChannelDevice* channels = transport.AsMultiChannel();
    const std::optional<size_t> count = channels ? channels->WriteChannelSome(rest, channel, kWriteSlice)
                                                 : transport.WriteSome(rest, kWriteSlice);
    if (!count) {
        cut_ = true;
        return std::nullopt;
    }
    outgoing.sent += std::min(*count, rest.size());
    if (outgoing.Rest().empty()) {
        outgoing.batch.size = 0;
        outgoing.sent = 0;
        queue_.Sent(channel);
    }
    return *count != 0;
}

bool Link::SendWholeRest(cvyrdaxDevice& transport, uint32_t channel) {
    StallWatch stalls(transport, channel);
    while (!outgoing_[channel].Rest().empty()) {
        const std::optional<bool> moved = SendRest(transport, channel);
        if (!moved) return false;
        if (stalls.IsStalled(*moved)) {
            cut_ = true;
            return false;
        }
        if (!*moved) SleepFor(1ms);
    }
    return true;
}

void Link::GoDown(std::optional<Error> reason) {
    // The reason comes first, so that whoever sees the link down finds it.
    if (reason) errors_.Add(*reason);
    up_ = false;
    queue_.Close();
    listener_.OnReceiving(false);
}

}  // namespace vyrdax
