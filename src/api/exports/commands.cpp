// The exports of <vyrdax/commands.h>.
#include "api/exports/call_path.h"

using namespace vyrdax;

int vyrdaxSendRawCmds(DaxHandle handle, const DaxRawCommand* command) {
    return command && Forward(handle, &IDaxBase::SendRawCmds, *command);
}

int vyrdaxGetCmdMessages(DaxHandle handle, DaxCommandMessage* messages, int32_t* count) {
    return FetchList(handle, messages, DAX_MAX_COMMAND_MESSAGES, count, &IDaxBase::GetCmdMessages);
}

int vyrdaxSendTextApi(DaxHandle handle, const char* command, uint16_t length) {
    return HostSpan(command, length) &&
           Forward(handle, &IDaxBase::SendTextApi, std::string_view(command, length));
}

int vyrdaxGetTextApi(DaxHandle handle, char* text, uint32_t size, uint32_t* count, uint32_t timeout_ms) {
    const auto buffer = HostSpan(text, size);
    return buffer && Fetch(handle, count, &IDaxBase::GetTextApi, *buffer, Milliseconds(timeout_ms));
}

int vyrdaxGenericAPISendCommand(DaxHandle handle, uint8_t api, uint8_t instance, uint8_t command,
                                const uint8_t* data, uint32_t length, uint8_t* status) {
    const auto bytes = HostSpan(data, length);
    return bytes && Fetch(handle, status, &IDaxBase::GenericAPISendCommand, GenericApiTarget{api, instance},
                          command, *bytes);
}

int vyrdaxGenericAPIReadData(DaxHandle handle, uint8_t api, uint8_t instance, uint8_t* command, uint8_t* data,
                             uint32_t* length) {
    const auto buffer = HostSpanOfSize(data, length);
    if (!command || !buffer) return 0;

    GenericApiData answer;
    if (!Fetch(handle, &answer, &IDaxBase::GenericAPIReadData, GenericApiTarget{api, instance}, *buffer))
        return 0;
    *command = answer.command;
    *length = static_cast<uint32_t>(answer.size);
    return 1;
}

int vyrdaxGenericAPIGetStatus(DaxHandle handle, uint8_t api, uint8_t instance, uint8_t* command,
                              uint8_t* status, uint8_t* finished) {
    if (!command || !status || !finished) return 0;

    GenericApiStatus answer;
    if (!Fetch(handle, &answer, &IDaxBase::GenericAPIGetStatus, GenericApiTarget{api, instance})) return 0;
    *command = answer.command;
    *status = answer.status;
    *finished = answer.finished;
    return 1;
}

int vyrdaxGetLogDataStream(DaxHandle handle, uint8_t* data, int32_t size, uint32_t* count) {
    const auto buffer = HostSpan(data, size);
    return buffer && Fetch(handle, count, &IDaxBase::GetLogDataStream, *buffer);
}
