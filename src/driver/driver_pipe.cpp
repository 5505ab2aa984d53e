#include "driver/driver_pipe.h"

#include <utility>

#include "catalogue/device_records.h"
#include "driver/dravik.h"

namespace vyrdax {

CDravikPipeOvercvyrDravik::CDravikPipeOvercvyrDravik(cvyrDravik& driver, NetworkId network_id)
    : network_id_(network_id), driver_(&driver) {}

CDravikPipeOvercvyrDravik::CDravikPipeOvercvyrDravik(std::weak_ptr<cvyrDravik> driver, NetworkId network_id)
    : network_id_(network_id), weak_driver_(std::move(driver)) {}

CDravikPipeOvercvyrDravik::CDravikPipeOvercvyrDravik(const DaxDeviceShort& device, NetworkId network_id)
    : network_id_(network_id), device_(device) {}

CDravikPipeOvercvyrDravik::~CDravikPipeOvercvyrDravik() = default;

std::shared_ptr<cvyrDravik> CDravikPipeOvercvyrDravik::Driver() const {
    if (driver_) return {std::shared_ptr<void>(), driver_};
    return weak_driver_.lock();
}

bool CDravikPipeOvercvyrDravik::Open() {
    if (device_) {
        // The held records are the old device's, and the old driver must let go of the device first.
        messages_.clear();
        driver_ = nullptr;
        owned_driver_.reset();
        owned_driver_ = CreateDriverForDevice(WidenRecord(*device_));
        driver_ = owned_driver_.get();
    }
    const auto driver = Driver();
    if (!driver) return false;
    if (!driver->IsTransportOpen()) {
        if (!driver->OpenDevice()) return false;
        opened_here_ = true;
    }
    return driver->EnableNetworkComm(true);
}

bool CDravikPipeOvercvyrDravik::Close() {
    const auto driver = Driver();
    if (!driver) return false;
    if (std::exchange(opened_here_, false)) {
        driver->ClosePortPrepare();
        driver->CloseDevice(/*report_errors=*/true);
    }
    return true;
}

bool CDravikPipeOvercvyrDravik::IsOpen() {
    const auto driver = Driver();
    return driver && driver->IsTransportOpen();
}

bool CDravikPipeOvercvyrDravik::Authenticate() {
    const auto driver = Driver();
    return driver && driver->AuthenticateDevice();
}

bool CDravikPipeOvercvyrDravik::ReadMessages() {
    const auto driver = Driver();
    if (!driver) messages_.clear();
    return driver && driver->ReadOutMessages(messages_, payloads_);
}

bool CDravikPipeOvercvyrDravik::Transmit(const DaxMessage& message) {
    const auto driver = Driver();
    return driver && driver->TransmitMessages({&message, 1}, network_id_);
}

}  // namespace vyrdax
