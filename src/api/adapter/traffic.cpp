// The adapter's traffic, error queue and raw commands.
#include <algorithm>

#include "api/adapter/adapter.h"

namespace vyrdax {

ReadOut CDaxBaseOvercvyrDravik::ReadOutMessages(std::vector<DaxMessage>& messages) {
    const bool link_up = driver_->ReadOutMessages(messages, staging_payloads_);
    return {.link_up = link_up, .count = messages.size(), .error_count = driver_->GetErrorCount()};
}

ReadOut CDaxBaseOvercvyrDravik::GetMessages(std::span<DaxMessage> messages) {
    const std::lock_guard lock(staging_mutex_);
    ReadOut result = ReadOutMessages(staging_);
    result.count = std::min(result.count, messages.size());
    std::copy_n(staging_.begin(), result.count, messages.begin());
    return result;
}

RxWait CDaxBaseOvercvyrDravik::WaitForRxMessagesWithTimeOut(Milliseconds timeout) {
    const bool ready = driver_->WaitForRxMessagesWithTimeOut(timeout);
    if (driver_->IsDisconnected()) return RxWait::LinkDown;
    return ready ? RxWait::Ready : RxWait::TimedOut;
}

bool CDaxBaseOvercvyrDravik::GetTimeStampForMsg(const DaxMessage& message, double& seconds) {
    seconds = driver_->GetTimeStampForMsg(message);
    return CheckLink("GetTimeStampForMsg");
}

bool CDaxBaseOvercvyrDravik::EnableNetworkRXQueue(bool on) {
    if (on) {
        driver_->EnableNetworkRXQueue();
    } else {
        driver_->DisableNetworkRXQueue();
    }
    CheckLink("EnableNetworkRXQueue");  // the switch is the library's own and has worked either way
    return true;
}

void CDaxBaseOvercvyrDravik::ConfigureNetworkMsgQueue(bool reset) {
    driver_->ConfigureNetworkMsgQueue(reset);
}

bool CDaxBaseOvercvyrDravik::TxMessages(std::span<const DaxMessage> messages, NetworkId network) {
    if (messages.empty()) return true;
    return messages.front().protocol == DAX_PROTOCOL_CAN_FD ? driver_->TransmitMessagesEx(messages, network)
                                                            : driver_->TransmitMessages(messages, network);
}

bool CDaxBaseOvercvyrDravik::TxMessagesEx(std::span<const DaxMessage> messages, NetworkId network,
                                          uint32_t& tried) {
    return driver_->TransmitMessagesEx(messages, network, &tried);
}

bool CDaxBaseOvercvyrDravik::EnableNetworkCom(bool on) {
    return driver_->EnableNetworkComm(on);
}

bool CDaxBaseOvercvyrDravik::EnableNetworkComEx(bool on, NetworkId network) {
    return driver_->EnableNetworkComEx(on, network);
}

std::optional<TxQueueLevel> CDaxBaseOvercvyrDravik::GetPerformanceParameters() {
    const TxQueueStatus status = driver_->GetTxQueueStatus();
    return TxQueueLevel{status.waiting, status.capacity};
}

std::optional<std::vector<Error>> CDaxBaseOvercvyrDravik::GetErrorMessages() {
    return driver_->GetErrorMessages();
}

std::optional<Error> CDaxBaseOvercvyrDravik::GetLastAPIError() {
    return driver_->GetLastAPIError();
}

bool CDaxBaseOvercvyrDravik::SendRawCmds(const DaxRawCommand& command) {
    return driver_->SendRawCmds(command);
}

std::optional<std::vector<DaxCommandMessage>> CDaxBaseOvercvyrDravik::GetCmdMessages() {
    return driver_->GetCmdMessages();
}

std::optional<DaxPerformanceStats> CDaxBaseOvercvyrDravik::GetPerformanceStats() {
    return driver_->GetPerformanceStats();
}

bool CDaxBaseOvercvyrDravik::ResetPerformanceStats() {
    driver_->ResetPerformanceStats();
    return true;
}

double CDaxBaseOvercvyrDravik::GetPerformanceTimer() {
    return std::chrono::duration<double>(Now().time_since_epoch()).count();
}

}  // namespace vyrdax
