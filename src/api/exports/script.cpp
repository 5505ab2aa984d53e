// The exports of <vyrdax/script.h>.
#include "api/exports/call_path.h"

using namespace vyrdax;

int vyrdaxScriptLoad(DaxHandle handle, const uint8_t* script, uint32_t size, uint32_t location) {
    const auto bytes = HostSpan(script, size);
    return bytes && Forward(handle, &IDaxBase::ScriptLoad, *bytes, location);
}

int vyrdaxRovlScriptLoad(DaxHandle handle, uint32_t location) {
    return Forward(handle, &IDaxBase::RovlScriptLoad, location);
}

int vyrdaxScriptClear(DaxHandle handle, uint32_t location) {
    return Forward(handle, &IDaxBase::ScriptClear, location);
}

int vyrdaxScriptStart(DaxHandle handle, uint32_t location) {
    return Forward(handle, &IDaxBase::ScriptStart, location);
}

int vyrdaxScriptStop(DaxHandle handle) {
    return Forward(handle, &IDaxBase::ScriptStop);
}

int vyrdaxScriptGetScriptStatus(DaxHandle handle, int32_t* running) {
    return FetchOrZero(handle, running, &IDaxBase::ScriptGetScriptStatus);
}

int vyrdaxScriptGetScriptStatusEx(DaxHandle handle, uint32_t* words, uint32_t capacity, uint32_t* count) {
    const auto buffer = HostSpan(words, capacity);
    return buffer && Fetch(handle, count, &IDaxBase::ScriptGetScriptStatusEx, *buffer);
}

int vyrdaxScriptStartFBlock(DaxHandle handle, uint16_t index) {
    return Forward(handle, &IDaxBase::ScriptStartFBlock, index);
}

int vyrdaxScriptStopFBlock(DaxHandle handle, uint16_t index) {
    return Forward(handle, &IDaxBase::ScriptStopFBlock, index);
}

int vyrdaxScriptGetFBlockStatus(DaxHandle handle, uint16_t index, int32_t* status) {
    return FetchOrZero(handle, status, &IDaxBase::ScriptGetFBlockStatus, index);
}

int vyrdaxScriptReadAppSignal(DaxHandle handle, uint32_t index, double* value) {
    return Fetch(handle, value, &IDaxBase::ScriptReadAppSignal, index);
}

int vyrdaxScriptWriteAppSignal(DaxHandle handle, uint32_t index, double value) {
    return Forward(handle, &IDaxBase::ScriptWriteAppSignal, index, value);
}

int vyrdaxScriptWriteRxMessage(DaxHandle handle, uint16_t index, const DaxMessage* filter,
                               const DaxMessage* mask) {
    return filter && mask && Forward(handle, &IDaxBase::ScriptWriteRxMessage, index, *filter, *mask);
}

int vyrdaxScriptClearRxMessage(DaxHandle handle, uint16_t index, uint32_t network_id) {
    return Forward(handle, &IDaxBase::ScriptClearRxMessage, index, network_id);
}

int vyrdaxEnableBriskletUsbFilter(DaxHandle handle, uint16_t enable) {
    return Forward(handle, &IDaxBase::EnableBriskletUsbFilter, enable != 0);
}
