// Handing received records to the host.
#include <algorithm>

#include "driver/dravik.h"

namespace vyrdax {

bool cvyrDravik::ReadOutMessages(std::vector<DaxMessage>& messages, PayloadArena& payloads) {
    // Asked first: a caller that is told that the link is down has then been given its last record.
    const bool up = CheckLink("cvyrDravik::ReadOutMessages");
    received_.ReadOut(messages, payloads);
    if (up) KeepAlive();
    return up;
}

bool cvyrDravik::WaitForRxMessagesWithTimeOut(Milliseconds timeout) {
    const bool waiting = received_.Wait(std::max(timeout, 1ms));
    return CheckLink("cvyrDravik::WaitForRxMessagesWithTimeOut") && waiting;
}

void cvyrDravik::EnableNetworkRXQueue() {
    received_.Clear();
    received_.SetEnabled(true);
}

void cvyrDravik::ConfigureNetworkMsgQueue(bool reset) {
    if (reset) received_.Clear();
}

DaxPerformanceStats cvyrDravik::GetPerformanceStats() const {
    const ReceiveBuffer::Counts counts = received_.GetCounts();
    return {.received = counts.received, .transmitted = transmitted_, .dropped = counts.dropped};
}

void cvyrDravik::ResetPerformanceStats() {
    received_.ResetCounts();
    transmitted_ = 0;
}

}  // namespace vyrdax
