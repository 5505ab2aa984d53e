// The adapter's script engine and ISO 15765-2 on the device.
#include "api/adapter/adapter.h"
#include "driver/operations/iso15765_operations.h"
#include "driver/operations/script_operations.h"
#include "messages/message_fields.h"

namespace vyrdax {

bool CDaxBaseOvercvyrDravik::ScriptLoad(ByteView script, uint32_t location) {
    return vyrdax::ScriptLoad(*driver_, script, location);
}

bool CDaxBaseOvercvyrDravik::RovlScriptLoad(uint32_t location) {
    return vyrdax::RovlScriptLoad(*driver_, location);
}

bool CDaxBaseOvercvyrDravik::ScriptClear(uint32_t location) {
    return vyrdax::ScriptClear(*driver_, location);
}

bool CDaxBaseOvercvyrDravik::ScriptStart(uint32_t location) {
    return vyrdax::ScriptStart(*driver_, location);
}

bool CDaxBaseOvercvyrDravik::ScriptStop() {
    return vyrdax::ScriptStop(*driver_);
}

std::optional<bool> CDaxBaseOvercvyrDravik::ScriptGetScriptStatus() {
    const auto running = vyrdax::ScriptGetScriptStatus(*driver_);
    return running && !driver_->IsDisconnected() ? running : std::nullopt;
}

std::optional<size_t> CDaxBaseOvercvyrDravik::ScriptGetScriptStatusEx(std::span<uint32_t> words) {
    const auto count = vyrdax::ScriptGetScriptStatusEx(*driver_, words);
    return count && !driver_->IsDisconnected() ? count : std::nullopt;
}

bool CDaxBaseOvercvyrDravik::ScriptStartFBlock(uint16_t index) {
    return vyrdax::ScriptStartFBlock(*driver_, index);
}

bool CDaxBaseOvercvyrDravik::ScriptStopFBlock(uint16_t index) {
    return vyrdax::ScriptStopFBlock(*driver_, index);
}

std::optional<uint16_t> CDaxBaseOvercvyrDravik::ScriptGetFBlockStatus(uint16_t index) {
    return vyrdax::ScriptGetFBlockStatus(*driver_, index);
}

std::optional<double> CDaxBaseOvercvyrDravik::ScriptReadAppSignal(uint32_t index) {
    return vyrdax::ScriptReadAppSignal(*driver_, index);
}

bool CDaxBaseOvercvyrDravik::ScriptWriteAppSignal(uint32_t index, double value) {
    return vyrdax::ScriptWriteAppSignal(*driver_, index, value);
}

bool CDaxBaseOvercvyrDravik::ScriptWriteRxMessage(uint16_t index, const DaxMessage& filter,
                                                  const DaxMessage& mask) {
    const uint32_t channel = SplitNetworkId(GetMessageNetworkId(filter)).channel;
    return vyrdax::ScriptWriteRxMessage(*driver_, index, filter, mask, channel);
}

bool CDaxBaseOvercvyrDravik::ScriptClearRxMessage(uint16_t index, NetworkId network) {
    return vyrdax::ScriptClearRxMessage(*driver_, index, SplitNetworkId(network).channel);
}

bool CDaxBaseOvercvyrDravik::EnableBriskletUsbFilter(bool on) {
    return vyrdax::EnableBriskletUsbFilter(*driver_, on);
}

bool CDaxBaseOvercvyrDravik::ISO15765_EnableNetworks(uint32_t networks) {
    return vyrdax::ISO15765_EnableNetworks(*driver_, networks);
}

bool CDaxBaseOvercvyrDravik::ISO15765_DisableNetworks() {
    return vyrdax::ISO15765_DisableNetworks(*driver_);
}

bool CDaxBaseOvercvyrDravik::DownloadISO15765_2_TXScript() {
    return CheckLink(__func__) && vyrdax::DownloadISO15765_2_TXScript(*driver_) == TxScriptSwitch::SwitchedOn;
}

bool CDaxBaseOvercvyrDravik::ClearISO15765_2_TxScript() {
    return DisableISO15765(*driver_);
}

bool CDaxBaseOvercvyrDravik::Disable_ISO15765_2() {
    return DisableISO15765(*driver_);
}

bool CDaxBaseOvercvyrDravik::ISO15765_TransmitMessage(NetworkId network,
                                                      const DaxIso15765TxMessage& message) {
    return vyrdax::ISO15765_TransmitMessage(*driver_, network, message);
}

bool CDaxBaseOvercvyrDravik::ISO15765_TransmitMessageEx(NetworkId network,
                                                        const DaxIso15765TxMessageEx& message) {
    return vyrdax::ISO15765_TransmitMessageEx(*driver_, network, message);
}

bool CDaxBaseOvercvyrDravik::ScriptWriteISO15765_2_RxMessage(uint16_t index,
                                                             const DaxIso15765RxMessage& definition) {
    return vyrdax::ScriptWriteISO15765_2_RxMessage(*driver_, index, definition);
}

std::optional<DaxIso15765RxMessage> CDaxBaseOvercvyrDravik::ScriptReadISO15765_2_RxMessage(uint32_t index) {
    return vyrdax::ScriptReadISO15765_2_RxMessage(*driver_, index);
}

bool CDaxBaseOvercvyrDravik::ClearISO15765_2_FlowCtlID(uint32_t index) {
    return vyrdax::ClearISO15765_2_FlowCtlID(*driver_, index);
}

bool CDaxBaseOvercvyrDravik::ClearAllISO15765_2_FlowCtlIDs() {
    return vyrdax::ClearAllISO15765_2_FlowCtlIDs(*driver_);
}

void CDaxBaseOvercvyrDravik::SetISO15765RxParameters(NetworkId network,
                                                     const std::optional<Iso15765RxParameters>& parameters) {
    vyrdax::SetISO15765RxParameters(*driver_, network, parameters);
}

std::optional<Iso15765Status> CDaxBaseOvercvyrDravik::GetISO15765Status(NetworkId network,
                                                                        bool clear_transmit,
                                                                        bool clear_receive) {
    return vyrdax::GetISO15765Status(*driver_, network, clear_transmit, clear_receive);
}

}  // namespace vyrdax
