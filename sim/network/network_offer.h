// What the offers on the private network share: a thread that serves their descriptors.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/poll.h"
#include "sim/links/link_kinds.h"

namespace vyrdax::sim {

// Both throw std::runtime_error outside a private network, and std::invalid_argument for a model without
// that link.
std::unique_ptr<Offer> OfferOverTcp(Simulator& simulator, Device& device);
std::unique_ptr<Offer> OfferOnEthernet(Simulator& simulator, Device& device);

// A subclass starts it at the end of its constructor and stops it at the start of its destructor.
class NetworkOffer : public Offer {
public:
    void Settle() override {
        const std::lock_guard lock(serving_);
        if (!held_) Serve();
    }

protected:
    // Deals with all that is waiting, and does not wait for more.
    virtual void Serve() = 0;

    void Start(const std::vector<const os::FileDescriptor*>& descriptors) {
        std::vector<os::PollEntry> entries(descriptors.size());
        for (size_t i = 0; i < entries.size(); ++i) entries[i].descriptor = descriptors[i];
        thread_ = std::thread([this, entries]() mutable {
            while (!stopping_) {
                os::Poll(std::span(entries).first(held_ ? 0 : entries.size()), kForever, &waker_);
                Settle();
            }
        });
    }

    void Stop() {
        stopping_ = true;
        waker_.Wake();
        thread_.join();
    }

    // While held, what arrives is left waiting.
    void Hold(bool held) {
        held_ = held;
        waker_.Wake();
    }

private:
    std::mutex serving_;
    std::atomic<bool> held_ = false;
    std::atomic<bool> stopping_ = false;
    os::Waker waker_;
    std::thread thread_;
};

}  // namespace vyrdax::sim
