#include "sim/topics/device_clock.h"

#include "platform/time/calendar.h"
#include "sim/application.h"

namespace vyrdax::sim {

DeviceClock::DeviceClock(Device& device)
    : tick_(device.Port().ScalesTimestamps() ? 10ns : Duration(kNanosecondsPerTick)) {
    Set(Duration(GetUnixTimeNs()) - std::chrono::seconds(kTickEpochUnixSeconds));
    device.Get<Application>()->On(
        Command::Time, [this](const Request& request) { request.Reply(ByteWriter().U64Le(Ticks()).View()); });
}

}  // namespace vyrdax::sim
