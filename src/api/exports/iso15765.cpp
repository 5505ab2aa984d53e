// The exports of <vyrdax/iso15765.h>.
#include "api/exports/call_path.h"

using namespace vyrdax;

namespace {

// The length is the host's, and decides how much of its memory is read.
template <typename Message>
bool IsReadable(const Message* message) {
    return message && message->length <= DAX_ISO15765_MAX_LENGTH &&
           HostSpan<const uint8_t>(message->data, message->length);
}

}  // namespace

int vyrdaxISO15765_EnableNetworks(DaxHandle handle, uint32_t networks) {
    return Forward(handle, &IDaxBase::ISO15765_EnableNetworks, networks);
}

int vyrdaxISO15765_DisableNetworks(DaxHandle handle) {
    return Forward(handle, &IDaxBase::ISO15765_DisableNetworks);
}

int vyrdaxDownloadISO15765_2_TXScript(DaxHandle handle) {
    return Forward(handle, &IDaxBase::DownloadISO15765_2_TXScript);
}

int vyrdaxClearISO15765_2_TxScript(DaxHandle handle) {
    return Forward(handle, &IDaxBase::ClearISO15765_2_TxScript);
}

int vyrdaxDisable_ISO15765_2(DaxHandle handle) {
    return Forward(handle, &IDaxBase::Disable_ISO15765_2);
}

int vyrdaxISO15765_TransmitMessage(DaxHandle handle, uint32_t network_id, const DaxIso15765TxMessage* message,
                                   uint32_t) {
    return IsReadable(message) && Forward(handle, &IDaxBase::ISO15765_TransmitMessage, network_id, *message);
}

int vyrdaxISO15765_TransmitMessageEx(DaxHandle handle, uint32_t network_id,
                                     const DaxIso15765TxMessageEx* message) {
    return IsReadable(message) &&
           Forward(handle, &IDaxBase::ISO15765_TransmitMessageEx, network_id, *message);
}

int vyrdaxTransmitISO15765_2_Message(DaxHandle handle, const DaxIso15765TxMessage* message) {
    return IsReadable(message) && Forward(handle, &IDaxBase::TransmitISO15765_2_Message, *message);
}

int vyrdaxISO15765_ReceiveMessage(DaxHandle handle, uint16_t index, const DaxIso15765RxMessage* definition) {
    return vyrdaxScriptWriteISO15765_2_RxMessage(handle, index, definition);
}

int vyrdaxScriptWriteISO15765_2_RxMessage(DaxHandle handle, uint16_t index,
                                          const DaxIso15765RxMessage* definition) {
    return definition && Forward(handle, &IDaxBase::ScriptWriteISO15765_2_RxMessage, index, *definition);
}

int vyrdaxScriptReadISO15765_2_RxMessage(DaxHandle handle, uint32_t index, DaxIso15765RxMessage* definition) {
    return Fetch(handle, definition, &IDaxBase::ScriptReadISO15765_2_RxMessage, index);
}

int vyrdaxClearISO15765_2_FlowCtlID(DaxHandle handle, uint32_t index) {
    return Forward(handle, &IDaxBase::ClearISO15765_2_FlowCtlID, index);
}

int vyrdaxClearAllISO15765_2_FlowCtlIDs(DaxHandle handle) {
    return Forward(handle, &IDaxBase::ClearAllISO15765_2_FlowCtlIDs);
}

void vyrdaxSetISO15765RxParameters(DaxHandle handle, uint32_t network_id, int32_t enable,
                                   const DaxMessage* filter, const DaxMessage* flow_control,
                                   uint32_t timeout_ms, uint32_t block_size, uint32_t separation_time) {
    WithDevice(handle, false, [&](IDaxBase& device) {
        std::optional<Iso15765RxParameters> parameters;
        const auto record = [](const DaxMessage* message) {
            return message ? std::optional(*message) : std::nullopt;
        };
        if (enable)
            parameters = {record(filter), record(flow_control), Milliseconds(timeout_ms), block_size,
                          separation_time};
        device.SetISO15765RxParameters(network_id, parameters);
        return true;
    });
}

void vyrdaxGetISO15765Status(DaxHandle handle, uint32_t network_id, int32_t clear_transmit,
                             int32_t clear_receive, uint32_t* transmit_status, uint32_t* receive_status) {
    if (!transmit_status || !receive_status) return;
    Iso15765Status status;
    if (Fetch(handle, &status, &IDaxBase::GetISO15765Status, network_id, clear_transmit != 0,
              clear_receive != 0)) {
        *transmit_status = status.transmit;
        *receive_status = status.receive;
    }
}
