// The exports of <vyrdax/clock.h>.
#include "api/exports/call_path.h"

using namespace vyrdax;

int vyrdaxGetRTC(DaxHandle handle, DaxClockTime* time) {
    return Fetch(handle, time, &IDaxBase::GetRTC);
}

int vyrdaxSetRTC(DaxHandle handle, const DaxClockTime* time) {
    return time && Forward(handle, &IDaxBase::SetRTC, *time);
}

int vyrdaxSendHWTimeRequest(DaxHandle handle, uint32_t) {
    return Forward(handle, &IDaxBase::SendHWTimeRequest);
}

int vyrdaxReceiveHWTimeResponse(DaxHandle handle, uint64_t* ticks, uint32_t timeout_ms) {
    return Fetch(handle, ticks, &IDaxBase::ReceiveHWTimeResponse, Milliseconds(timeout_ms));
}
