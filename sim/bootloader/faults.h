// The requests that a simulated device's bootloaders have had, and the faults that are to strike the next
// ones.
#pragma once

#include <optional>
#include <vector>

#include "sim/device.h"

namespace vyrdax::sim {

enum class Fault {
    CutLink,   // the connection breaks, and the request is lost
    Refuse,    // the request is not carried out, and the reply says so
    Malform,   // it is carried out, and the reply has the wrong length
    Withhold,  // it is carried out, and there is no reply
};

struct BootRequest {
    ChipId chip = 0;
    uint32_t command = 0;  // in the numbers of the chip's protocol

    bool operator==(const BootRequest&) const = default;
};

struct FaultPlan {
    static constexpr size_t kAlways = SIZE_MAX;

    Fault fault = Fault::Refuse;
    // Only the requests that fit these two are counted.
    std::optional<ChipId> chip = {};
    std::optional<uint32_t> command = {};
    size_t skip = 0;   // this many pass
    size_t times = 1;  // and then this many are struck
};

class BootFaults final : public Topic {
public:
    explicit BootFaults(Device& device) : device_(device) {}

    // Replaces the plan; nothing ends the faults.
    void Inject(std::optional<FaultPlan> plan) { plan_ = plan; }
    size_t StrikeCount() const { return strikes_; }

    // A bootloader calls this for each request. It cuts the link itself; the other faults are the caller's.
    std::optional<Fault> Strike(BootRequest request);

    std::vector<BootRequest> requests;

private:
    Device& device_;
    std::optional<FaultPlan> plan_;
    size_t strikes_ = 0;
};

// Serves a request whose reply is bare bytes, under the fault that strikes it. `answer(refuse)` carries the
// request out unless it is to be refused, and gives the reply, which is empty for a request that has none.
template <typename Answer>
void ServeWithFaults(const Peer& from, BootRequest request, Answer&& answer) {
    const auto fault = from.device->Get<BootFaults>()->Strike(request);
    if (fault == Fault::CutLink) return;
    Bytes reply = answer(fault == Fault::Refuse);
    if (reply.empty() || fault == Fault::Withhold) return;
    if (fault == Fault::Malform) reply.push_back(0);
    from.Send(reply);
}

}  // namespace vyrdax::sim
