// The frames of the chip bootloaders on a device's byte stream. docs/bootloaders.md has the formats.
#pragma once

#include <cstdint>
#include <optional>

#include "bootloaders/link/transport_layer.h"

namespace vyrdax {

inline constexpr uint8_t kBootFrameStart = 0xAA;
inline constexpr uint8_t kBootFramePad = 0x55;
// A wrapped request is a long command of the running application, with this code.
inline constexpr uint8_t kBootWrapperHeader = 0x0B;
inline constexpr uint8_t kBootWrapperCommand = 0xE8;

// The length to which a request's payload is padded.
enum class Parity : uint8_t { Even, Odd };

enum class ZynqForm : uint8_t { None, Plain, Wrapped };

// All that differs between the transport layers over a device.
struct Framing {
    Parity parity = Parity::Even;
    // A Zynq chip's sector writes repeat the address's top bit in a byte after the command.
    ZynqForm zynq = ZynqForm::None;
};

bool IsSectorWrite(const IBootLoaderTransportLayer::TxFrame& frame);

// Nothing when the length does not fit its field.
std::optional<Bytes> EncodeRequest(const IBootLoaderTransportLayer::TxFrame& frame, Framing framing);

// Finds a reply in a stream. What comes before a start byte that is followed by a reply code is skipped.
class ReplyParser {
public:
    // True when `byte` completes a reply; the next byte starts the search for another.
    bool ParseByte(uint8_t byte);
    const BootloaderResponse& Reply() const { return reply_; }

private:
    enum class Awaiting { Start, Code, LengthLow, LengthHigh, Data };

    Awaiting awaiting_ = Awaiting::Start;
    BootloaderResponse reply_;
};

}  // namespace vyrdax
