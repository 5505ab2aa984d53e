// ISO 15765-2 as the device does it: its table of receive definitions and its transmit script.
#pragma once

#include <vyrdax/iso15765.h>

#include <cstdint>
#include <optional>

#include "driver/dravik.h"
#include "driver/operations/operation_requests.h"

namespace vyrdax {

// `networks` has a bit for each CAN network of the device.
bool ISO15765_EnableNetworks(cvyrDravik& driver, uint32_t networks);
bool ISO15765_DisableNetworks(cvyrDravik& driver);

enum class TxScriptSwitch { SwitchedOn = 0, AlreadyOn = 1, NotSent = -1 };
// AlreadyOn too when the device is not connected.
TxScriptSwitch DownloadISO15765_2_TXScript(cvyrDravik& driver, uint32_t channel = kMainChannel);
// Switches the transmit script off and clears every flow-control entry. Always true.
bool DisableISO15765(cvyrDravik& driver);

// The record's own network id is replaced by `network_id`.
bool ISO15765_TransmitMessage(cvyrDravik& driver, NetworkId network_id, const DaxIso15765TxMessage& message);
bool ISO15765_TransmitMessageEx(cvyrDravik& driver, NetworkId network_id,
                                const DaxIso15765TxMessageEx& message);

bool ScriptWriteISO15765_2_RxMessage(cvyrDravik& driver, uint16_t index,
                                     const DaxIso15765RxMessage& definition);
std::optional<DaxIso15765RxMessage> ScriptReadISO15765_2_RxMessage(cvyrDravik& driver, uint32_t index);
bool ClearISO15765_2_FlowCtlID(cvyrDravik& driver, uint32_t index);
bool ClearAllISO15765_2_FlowCtlIDs(cvyrDravik& driver);

// No parameters switch reception off. Reception switched on without a filter or a flow control is queued as
// Error::ScriptDataNull and not sent; a failure to send is queued as Error::SendFailed.
void SetISO15765RxParameters(cvyrDravik& driver, NetworkId network_id,
                             const std::optional<Iso15765RxParameters>& parameters);
std::optional<Iso15765Status> GetISO15765Status(cvyrDravik& driver, NetworkId network_id, bool clear_transmit,
                                                bool clear_receive);

}  // namespace vyrdax
