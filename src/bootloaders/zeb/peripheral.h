// The bootloader of a processor that is reached through the running firmware of a Zeb device's main one.
#pragma once

#include <optional>

#include "bootloaders/zeb/command_engine.h"

namespace vyrdax {

// Its frames are commands of the application, so they never carry the prefix of the bootloader mode.
class ZebPeripheral {
public:
    struct Info {
        uint8_t target_id = 0;  // selects the key of the handshake, and must be the image's
        uint64_t identity = 0;
    };

    ZebPeripheral(ZebCommandEngine& engine, ChipId chip_id)
        : engine_(engine), id_(static_cast<uint8_t>(chip_id)) {}

    // Unknown also when the query fails.
    zeb::PeripheralState QueryPeripheralState();
    // After either the whole device restarts, and comes back as a new connection.
    bool EnterBootloader() { return Send(zeb::PeripheralCode::EnterBootloader); }
    bool RunApplication() { return Send(zeb::PeripheralCode::RunApplication); }

    std::optional<Info> GetInfo();
    bool Authenticate(const Info& info);
    bool Erase();
    // `data` is one whole record, enciphered. Tries several times.
    bool Write(uint32_t address, ByteView data);
    bool Validate();

private:
    bool Send(zeb::PeripheralCode code, ByteView parameters = {});
    // The whole reply, when it has this size and accepts the request.
    std::optional<Bytes> Request(zeb::PeripheralCode code, ByteView parameters, size_t reply_size);

    ZebCommandEngine& engine_;
    const uint8_t id_;
};

}  // namespace vyrdax
