#include "sim/bootloader/faults.h"

namespace vyrdax::sim {

std::optional<Fault> BootFaults::Strike(BootRequest request) {
    requests.push_back(request);
    if (!plan_ || plan_->times == 0) return std::nullopt;
    if (BootRequest{plan_->chip.value_or(request.chip), plan_->command.value_or(request.command)} !=
        request) {
        return std::nullopt;
    }
    if (plan_->skip > 0) {
        --plan_->skip;
        return std::nullopt;
    }

    --plan_->times;
    ++strikes_;
    if (plan_->fault == Fault::CutLink) device_.DropLink(Hangup::Abrupt);
    return plan_->fault;
}

}  // namespace vyrdax::sim
