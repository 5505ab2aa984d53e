// What the firmware offers beyond the hardware: its generic and text interfaces, its log stream, extended
// values, its features, and facts about the device.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "driver/dravik.h"
#include "driver/operations/operation_requests.h"

namespace vyrdax {

// The device's status of the command.
std::optional<uint8_t> GenericAPISendCommand(cvyrDravik& driver, GenericApiTarget target, uint8_t command,
                                             ByteView data);
std::optional<GenericApiData> GenericAPIReadData(cvyrDravik& driver, GenericApiTarget target,
                                                 MutableByteView data);
std::optional<GenericApiStatus> GenericAPIGetStatus(cvyrDravik& driver, GenericApiTarget target);

bool SendTextApi(cvyrDravik& driver, std::string_view command);
// Waits up to `timeout` for the first bytes of the device's answers; none is no failure.
std::optional<size_t> GetTextApi(cvyrDravik& driver, std::span<char> text, Milliseconds timeout);
std::optional<size_t> GetLogDataStream(cvyrDravik& driver, MutableByteView data);

bool WriteExtendedValue(cvyrDravik& driver, ExtendedValueKey key, double value);
std::optional<uint64_t> ReadExtendedValue(cvyrDravik& driver, ExtendedValueKey key);

// Error::SendFailed when the command could not be sent.
bool SetActiveSerialNumber(cvyrDravik& driver, uint32_t serial_number);
// Loads the feature list of the unit on `channel` into the model's port, and looks the feature up there.
std::optional<bool> IsDeviceFeatureSupported(cvyrDravik& driver, uint32_t feature, uint32_t channel);
bool SetSafeBootMode(cvyrDravik& driver, uint8_t mode);

std::optional<uint64_t> GetIMEI(cvyrDravik& driver);
// From the status block.
std::optional<std::string> GetPCBSerialNumber(cvyrDravik& driver);
std::optional<size_t> GetDeviceStatus(cvyrDravik& driver, MutableByteView status);

}  // namespace vyrdax
