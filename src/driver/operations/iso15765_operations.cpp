#include "driver/operations/iso15765_operations.h"

#include "driver/operations/request.h"

namespace vyrdax {
namespace {

constexpr uint32_t kAllEntries = 0xFFFFFFFF;

template <typename Message>
Bytes TransmitData(NetworkId network_id, const Message& message, ByteView payload) {
    ByteWriter data;
    data.U16Le(static_cast<uint16_t>(network_id)).U8(message.flags).U8(message.padding);
    data.U32Le(message.id).U32Le(message.flowControlId).U32Le(message.length);
    return data.Append(payload.first(message.length)).Take();
}

}  // namespace

bool ISO15765_EnableNetworks(cvyrDravik& driver, uint32_t networks) {
    return Ask(driver, ExtendedCommand::Iso15765Networks, ByteWriter().U32Le(networks).View());
}

bool ISO15765_DisableNetworks(cvyrDravik& driver) {
    return ISO15765_EnableNetworks(driver, 0);
}

TxScriptSwitch DownloadISO15765_2_TXScript(cvyrDravik& driver, uint32_t channel) {
    if (!driver.IsConnected()) return TxScriptSwitch::AlreadyOn;
    const Answer answer = driver.Commands().Request(ExtendedCommand::Iso15765TxScript,
                                                    ByteWriter().U8(1).View(), {.channel = channel});
    const auto was_on = answer.Read().U8();
    if (!was_on) return TxScriptSwitch::NotSent;
    return *was_on != 0 ? TxScriptSwitch::AlreadyOn : TxScriptSwitch::SwitchedOn;
}

bool DisableISO15765(cvyrDravik& driver) {
    Ask(driver, ExtendedCommand::Iso15765TxScript, ByteWriter().U8(0).View());
    ClearAllISO15765_2_FlowCtlIDs(driver);
    return true;
}

bool ISO15765_TransmitMessage(cvyrDravik& driver, NetworkId network_id, const DaxIso15765TxMessage& message) {
    return Ask(driver, ExtendedCommand::Iso15765Transmit, TransmitData(network_id, message, message.data));
}

bool ISO15765_TransmitMessageEx(cvyrDravik& driver, NetworkId network_id,
                                const DaxIso15765TxMessageEx& message) {
    return Ask(driver, ExtendedCommand::Iso15765Transmit,
               TransmitData(network_id, message, ByteView(message.data, message.length)));
}

bool ScriptWriteISO15765_2_RxMessage(cvyrDravik& driver, uint16_t index,
                                     const DaxIso15765RxMessage& definition) {
    return Ask(driver, ExtendedCommand::Iso15765RxWrite,
               ByteWriter().U16Le(index).Append(BytesOf(definition)).View());
}

std::optional<DaxIso15765RxMessage> ScriptReadISO15765_2_RxMessage(cvyrDravik& driver, uint32_t index) {
    const Answer answer =
        driver.Commands().Request(ExtendedCommand::Iso15765RxRead, ByteWriter().U32Le(index).View());
    return answer.Read().Record<DaxIso15765RxMessage>();
}

bool ClearISO15765_2_FlowCtlID(cvyrDravik& driver, uint32_t index) {
    return Ask(driver, ExtendedCommand::Iso15765FlowControlClear, ByteWriter().U32Le(index).View());
}

bool ClearAllISO15765_2_FlowCtlIDs(cvyrDravik& driver) {
    ClearISO15765_2_FlowCtlID(driver, kAllEntries);
    return true;
}

void SetISO15765RxParameters(cvyrDravik& driver, NetworkId network_id,
                             const std::optional<Iso15765RxParameters>& parameters) {
    if (parameters && (!parameters->filter || !parameters->flow_control))
        return driver.AddError(Error::ScriptDataNull);
    ByteWriter data;
    data.U16Le(static_cast<uint16_t>(network_id)).U8(parameters.has_value());
    if (parameters) {
        WriteMessageKey(WriteMessageKey(data, *parameters->filter), *parameters->flow_control);
        data.U32Le(static_cast<uint32_t>(parameters->timeout.count()));
        data.U32Le(parameters->block_size).U32Le(parameters->separation_time);
    }
    if (!Ask(driver, ExtendedCommand::Iso15765RxParameters, data.View())) driver.AddError(Error::SendFailed);
}

std::optional<Iso15765Status> GetISO15765Status(cvyrDravik& driver, NetworkId network_id, bool clear_transmit,
                                                bool clear_receive) {
    ByteWriter data;
    data.U16Le(static_cast<uint16_t>(network_id)).U8(clear_transmit).U8(clear_receive);
    const Answer answer = driver.Commands().Request(ExtendedCommand::Iso15765Status, data.View());
    ByteReader reader = answer.Read();
    const auto transmit = reader.U32Le();
    const auto receive = reader.U32Le();
    if (!transmit || !receive) return std::nullopt;
    return Iso15765Status{*transmit, *receive};
}

}  // namespace vyrdax
