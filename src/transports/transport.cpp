#include "transports/transport.h"

#include "catalogue/product_names.h"
#include "platform/text/serial_number.h"

namespace vyrdax {

std::string cvyrdaxDevice::GetDescription() const {
    return GetProductName(device_type_, serial_number_);
}

std::string cvyrdaxDevice::GetSerialNumberText() const {
    return SerialNumberToString(serial_number_);
}

}  // namespace vyrdax
