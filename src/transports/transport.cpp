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

std::optional<size_t> cvyrdaxDevice::WriteSome(ByteView data, Milliseconds /*wait*/) {
    const std::optional<bool> ready = IsTransmitReady();
    if (!ready) return std::nullopt;
    if (!*ready) return 0;
    if (!Write(data)) return std::nullopt;
    return data.size();
}

}  // namespace vyrdax
