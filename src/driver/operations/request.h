// The small steps that the device operations share.
#pragma once

#include <vyrdax/message.h>

#include <bit>
#include <optional>

#include "driver/dravik.h"
#include "messages/message_fields.h"
#include "models/device_port.h"

namespace vyrdax {

// Sends the command and waits for the device to carry it out.
inline bool Ask(cvyrDravik& driver, ExtendedCommand command, ByteView data = {},
                RequestOptions options = {}) {
    return driver.Commands().Request(command, data, options).Ok();
}

// Whether the model of the open device answers yes; an operation that needs what it lacks does not ask the
// device.
inline bool ModelHas(const cvyrDravik& driver, bool (DevicePort::*answer)() const) {
    const auto port = driver.GetDevicePort();
    return port && (*port.*answer)();
}

inline ByteWriter& WriteDouble(ByteWriter& writer, double value) {
    return writer.U64Le(std::bit_cast<uint64_t>(value));
}

inline std::optional<double> ReadDouble(ByteReader& reader) {
    const auto bits = reader.U64Le();
    return bits ? std::optional(std::bit_cast<double>(*bits)) : std::nullopt;
}

// The fields of a record that a filter compares: u16 network id, u8 protocol, u8 data count, u32 status
// word, u32 arbitration id and the eight data bytes.
inline ByteWriter& WriteMessageKey(ByteWriter& writer, const DaxMessage& message) {
    return writer.U16Le(static_cast<uint16_t>(GetMessageNetworkId(message)))
        .U8(message.protocol)
        .U8(message.dataLength)
        .U32Le(message.status)
        .U32Le(message.arbitrationId)
        .Append(message.data);
}

}  // namespace vyrdax
