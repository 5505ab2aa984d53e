// Questions about the maker's attached USB devices. Each call looks afresh; any thread may ask.
#pragma once

#include <vyrdax/device.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/usb_devices.h"

namespace vyrdax {

std::vector<os::UsbDevice> ListAttachedUsbDevices();

// A USB serial text is six base-36 characters or a decimal number; a model may add more behind either.
// 0 for any other text.
uint32_t SerialNumberFromUsbText(std::string_view text);

// Of any product when `product_id` is left out.
std::optional<os::UsbDevice> FindUsbDevice(uint32_t serial,
                                           std::optional<uint32_t> product_id = std::nullopt);

// By serial number alone, whatever the type.
bool IsSerialInDeviceList(const DaxDevice& record, std::span<const DaxDevice> records);

// The texts below are empty when there is no such device. The serial enumerator ("serenum") lists the USB 2
// bridges that have a terminal; an instance is that terminal's folder, where its driver keeps its parameters.
std::string GetUsbContainerIdBySerial(uint32_t serial, uint32_t product_id);
std::string FindUsbSerialByContainerId(std::string_view container_id, uint32_t product_id);
std::string FindSerenumInstanceByContainerId(std::string_view container_id);
bool IsSerialInSerenumList(uint32_t serial, uint32_t product_id);
std::string GetDeviceParametersKeyPath(const DaxDevice& record, uint32_t product_id);

}  // namespace vyrdax
