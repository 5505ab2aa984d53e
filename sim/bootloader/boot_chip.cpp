#include "sim/bootloader/boot_chip.h"

#include "sim/bootloader/faults.h"

namespace vyrdax::sim {

std::optional<BootReply> BootChip::Answer(ByteView payload) {
    const auto fault = device_.Get<BootFaults>()->Strike({id_, CommandOf(payload)});
    if (fault == Fault::CutLink) return std::nullopt;
    if (fault == Fault::Refuse) return BootReply{};

    auto reply = Execute(payload);
    if (fault == Fault::Withhold) return std::nullopt;
    if (fault == Fault::Malform && reply) reply->data.push_back(0);
    return reply;
}

}  // namespace vyrdax::sim
