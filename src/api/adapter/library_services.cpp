// The adapter's operations that do not concern its device.
#include "api/adapter/adapter.h"
#include "api/library/services.h"
#include "discovery/device_lists.h"
#include "firmware/images/version_texts.h"

namespace vyrdax {

std::optional<size_t> CDaxBaseOvercvyrDravik::FindAllCOMDevices(bool first_only, std::span<uint32_t> ports,
                                                                std::span<uint32_t> serial_numbers) {
    return ListAvailableComDevices(first_only, ports, serial_numbers);
}

bool CDaxBaseOvercvyrDravik::GetOpenPorts(MutableByteView table) {
    return CopyPortsInUse(table);
}

bool CDaxBaseOvercvyrDravik::GetErrorInfo(Error code, const ErrorInfoBuffers<char>& buffers) {
    return CopyErrorInfo(code, buffers, UnlistedError::LeaveBuffers);
}

bool CDaxBaseOvercvyrDravik::GetErrorInfoW(Error code, const ErrorInfoBuffers<char16_t>& buffers) {
    return CopyErrorInfo(code, buffers);
}

int CDaxBaseOvercvyrDravik::GetDLLVersion() {
    return GetLibraryVersionNumber();
}

LibraryVersion CDaxBaseOvercvyrDravik::GetDLLVersionEx() {
    return GetLibraryVersion();
}

std::optional<std::string> CDaxBaseOvercvyrDravik::GetStoredFirmwareInfo(DeviceType type) {
    return GetStoredFirmwareInfoText(type);
}

}  // namespace vyrdax
