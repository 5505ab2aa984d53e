// The host's side of the bootloader that runs inside one chip.
#pragma once

#include <array>
#include <cstdint>

#include "catalogue/chips.h"
#include "platform/bytes.h"

namespace vyrdax {

// What a chip's bootloader says of itself. The library only passes on the values that have no name.
struct BootloaderInfo {
    MajorMinor bootloader_version;
    MajorMinor application_version;  // info bytes 2 and 3
    std::array<uint8_t, 2> bytes4_and_5{};
    uint8_t target_id = 0;  // the model: selects the handshake key, and must be that of an image
    uint8_t byte7 = 0;
    std::array<uint8_t, 2> bytes8_and_9{};
    uint16_t word = 0;
    uint8_t byte12 = 0;
    uint16_t chip_id = 0;
    bool valid = false;
};

// For one thread at a time. True means that the chip accepted the request and false that it rejected it; a
// missing or malformed reply, a lost link and a call outside a connection throw CBootloaderException.
class IBootloader {
public:
    virtual ~IBootloader() = default;

    // Opens the link and reads the chip's information. A failure leaves the link closed.
    virtual bool Connect() = 0;
    // Always true.
    virtual bool Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // Disconnects when accepted.
    virtual bool Finish() = 0;
    virtual bool ValidateApplication() = 0;
    // Replaces `block` with one sector's worth of bytes.
    virtual bool ReadBlock(Bytes& block) = 0;
    // Whether the chip proves that it holds its model's key.
    virtual bool Authenticate() = 0;
    virtual bool Erase() = 0;
    // Appends to `block`.
    virtual bool ReadParameterBlock(Bytes& block) = 0;
    virtual bool WriteParameterBlock(ByteView block) = 0;
    virtual bool GetInfo(BootloaderInfo& info) = 0;
    // Disconnects when accepted: the chip has left its bootloader.
    virtual bool RunApplication() = 0;
    // Throws the text "Not Implemented" as a character pointer.
    virtual void Reserved() = 0;
    virtual bool SendControlWord(uint16_t value) = 0;
};

}  // namespace vyrdax
