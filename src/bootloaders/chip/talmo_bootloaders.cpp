#include "bootloaders/chip/talmo_bootloaders.h"

#include <utility>

#include "bootloaders/chip/port_cycle.h"
#include "bootloaders/link/device_transport_layer.h"
#include "firmware/display/notices.h"

namespace vyrdax {
namespace {

// Null over any other transport layer.
cvyrdaxDevice* UsbDeviceOf(const CDravikMendoBootLoader& bootloader) {
    const auto* link =
        dynamic_cast<const CDravikMendoBootLoaderUSBTransportLayer*>(&bootloader.GetTransport());
    return link != nullptr ? link->GetDevice() : nullptr;
}

// A failure shows when the chip does not answer the request that follows.
void Select(cvyrdaxDevice& device, uint8_t chip) {
    device.Write(BytesOf(chip));
    uint8_t echo = 0;
    device.Read(MutableBytesOf(echo));
}

}  // namespace

bool CRawDravikTalmoMainBootloader::Connect() {
    if (IsConnected()) {
        Disconnect();
        SleepFor(10ms);
    }
    if (!OpenLink()) return false;
    if (cvyrdaxDevice* device = UsbDeviceOf(*this)) Select(*device, kSelectMainChip);
    SleepFor(100ms);
    return Identify();
}

std::optional<std::array<uint8_t, 2>> CRawDravikTalmoMainBootloader::GetRecordBytes13And14() {
    auto record = GetParameterRecord();
    if (!record) return std::nullopt;
    return std::array{record->At(13), record->At(14)};
}

bool CRawDravikTalmoMainBootloader::SetRecordBytes13And14(uint8_t byte13, uint8_t byte14) {
    auto record = GetParameterRecord();
    if (!record) return false;
    record->At(13) = byte13;
    record->At(14) = byte14;
    return SetParameterRecord(std::move(*record));
}

CRawDravikTalmoUSBBootloader::CRawDravikTalmoUSBBootloader(std::unique_ptr<Transport> transport,
                                                           dravik_3g_bootloader_exception_handler_t* sink,
                                                           IBootloaderHost& host, bool cycle_port,
                                                           ReplugCallback prompt)
    : CDravikMendoBootLoader(std::move(transport), sink, kChipId),
      host_(host),
      cycle_port_(cycle_port),
      prompt_(std::move(prompt)) {}

bool CRawDravikTalmoUSBBootloader::Connect() {
    if (IsConnected()) Disconnect();
    cvyrdaxDevice* const device = UsbDeviceOf(*this);
    if (device == nullptr) return false;

    Replug(*device);
    // A device that no search finds may open all the same.
    SleepFor(100ms);
    PollUntil(400ms, 100ms, [&] { return host_.IsAttached(device->GetSerialNumber()); });

    if (!OpenLink()) return false;
    SleepFor(100ms);
    Select(*device, kSelectUsbChip);
    SleepFor(500ms);
    return Identify();
}

void CRawDravikTalmoUSBBootloader::Replug(const cvyrdaxDevice& device) {
    if (!cycle_port_) {
        if (prompt_) prompt_(device.GetSerialNumber());
    } else if (cycle_attempted_ || !CyclePortBySerial(static_cast<int32_t>(device.GetSerialNumber()))) {
        ShowNoticeAndWait("Disconnect - Reconnect USB", "Please disconnect " + device.GetDescription() +
                                                            " from USB and reconnect. Then press OK.");
    }
}

bool CRawDravikTalmoUSBBootloader::CyclePortBySerial(int32_t serial_number) {
    cycle_attempted_ = true;
    const bool cycled = CycleUsbPort(serial_number);
    if (cycled) SleepFor(500ms);
    return cycled;
}

}  // namespace vyrdax
