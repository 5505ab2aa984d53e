#include "driver/driver_pipe.h"

#include <utility>

#include "catalogue/device_records.h"
#include "driver/dravik.h"

namespace vyrdax {

CDravikPipeOvercvyrDravik::CDravikPipeOvercvyrDravik(cvyrDravik& driver, NetworkId network_id)
    : network_id_(network_id), driver_(&driver) {}

CDravikPipeOvercvyrDravik::CDravikPipeOvercvyrDravik(const DaxDeviceShort& device, NetworkId network_id)
    : network_id_(network_id), device_(device) {}

CDravikPipeOvercvyrDravik::~CDravikPipeOvercvyrDravik() = default;

bool CDravikPipeOvercvyrDravik::Open() {
    if (device_) {
        // The held records point into the old driver, which must also let go of the device first.
        messages_.clear();
        driver_ = nullptr;
        owned_driver_.reset();
        owned_driver_ = CreateDriverForDevice(WidenRecord(*device_));
        driver_ = owned_driver_.get();
    }
    if (!driver_) return false;
    if (!driver_->IsTransportOpen()) {
        if (!driver_->OpenDevice()) return false;
        opened_here_ = true;
    }
    return driver_->EnableNetworkComm(true);
}

bool CDravikPipeOvercvyrDravik::Close() {
    if (!driver_) return false;
    if (std::exchange(opened_here_, false)) {
        driver_->ClosePortPrepare();
        driver_->CloseDevice(/*report_errors=*/true);
    }
    return true;
}

bool CDravikPipeOvercvyrDravik::IsOpen() {
    return driver_ && driver_->IsTransportOpen();
}

bool CDravikPipeOvercvyrDravik::Authenticate() {
    return driver_ && driver_->AuthenticateDevice();
}

bool CDravikPipeOvercvyrDravik::ReadMessages() {
    return driver_ && driver_->ReadOutMessages(messages_);
}

bool CDravikPipeOvercvyrDravik::Transmit(const DaxMessage& message) {
    return driver_ && driver_->TransmitMessages({&message, 1}, network_id_);
}

}  // namespace vyrdax
