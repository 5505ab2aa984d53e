// The exports of <vyrdax/traffic.h>.
#include "api/exports/call_path.h"

using namespace vyrdax;

int vyrdaxGetMessages(DaxHandle handle, DaxMessage* messages, int32_t* count, int32_t* error_count) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        if (!messages || !count || !error_count) return false;
        const ReadOut result = device.GetMessages({messages, DAX_MAX_MESSAGES});
        *error_count = static_cast<int32_t>(result.error_count);
        *count = static_cast<int32_t>(result.count);
        return result.link_up;
    });
}

int vyrdaxWaitForRxMessagesWithTimeOut(DaxHandle handle, uint32_t timeout_ms) {
    // A freed handle answers as its closed device did, so that a receive loop which stops on -1 ends.
    return Guarded(0, [&] {
        const auto device = FindDaxObject(handle);
        if (!device) return WasFreed(handle) ? -1 : 0;
        return static_cast<int>(device->WaitForRxMessagesWithTimeOut(Milliseconds(timeout_ms)));
    });
}

int vyrdaxGetTimeStampForMsg(DaxHandle handle, const DaxMessage* message, double* seconds) {
    return message && seconds && Forward(handle, &IDaxBase::GetTimeStampForMsg, *message, *seconds);
}

int vyrdaxEnableNetworkRXQueue(DaxHandle handle, int32_t enable) {
    return Forward(handle, &IDaxBase::EnableNetworkRXQueue, enable != 0);
}

int vyrdaxConfigureNetworkMsgQueue(DaxHandle handle, uint64_t, uint32_t reset) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        device.ConfigureNetworkMsgQueue(reset != 0);
        return 0;
    });
}

int vyrdaxTxMessages(DaxHandle handle, const DaxMessage* messages, uint32_t network_id, uint32_t count) {
    const auto records = HostSpan(messages, count);
    return records && Forward(handle, &IDaxBase::TxMessages, *records, network_id);
}

int vyrdaxTxMessagesEx(DaxHandle handle, const DaxMessage* messages, uint32_t network_id, uint32_t count,
                       uint32_t* tried, uint32_t) {
    const auto records = HostSpan(messages, count);
    uint32_t unwanted = 0;
    return records &&
           Forward(handle, &IDaxBase::TxMessagesEx, *records, network_id, tried ? *tried : unwanted);
}

int vyrdaxEnableNetworkCom(DaxHandle handle, int32_t enable) {
    return Forward(handle, &IDaxBase::EnableNetworkCom, enable != 0);
}

int vyrdaxEnableNetworkComEx(DaxHandle handle, int32_t enable, uint32_t network_id) {
    return Forward(handle, &IDaxBase::EnableNetworkComEx, enable != 0, network_id);
}

int vyrdaxGetPerformanceStats(DaxHandle handle, DaxPerformanceStats* stats) {
    return Fetch(handle, stats, &IDaxBase::GetPerformanceStats);
}

int vyrdaxResetPerformanceStats(DaxHandle handle) {
    return Forward(handle, &IDaxBase::ResetPerformanceStats);
}

int vyrdaxGetPerformanceParameters(DaxHandle handle, uint32_t* waiting_bytes, uint32_t* capacity_bytes,
                                   uint64_t) {
    TxQueueLevel level;
    if (!waiting_bytes || !capacity_bytes || !Fetch(handle, &level, &IDaxBase::GetPerformanceParameters))
        return 0;
    *waiting_bytes = level.waiting;
    *capacity_bytes = level.capacity;
    return 1;
}

double vyrdaxGetPerformanceTimer(DaxHandle handle) {
    return WithDevice(handle, 0.0, [](IDaxBase& device) { return device.GetPerformanceTimer(); });
}
