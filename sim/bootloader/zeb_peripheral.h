// The ZebOrla2's system monitor, whose bootloader is reached through the application's pass-through command.
// Its faults go by zeb::PeripheralCode; only the second half of a record counts as a request.
#pragma once

#include "bootloaders/zeb/zeb_protocol.h"
#include "messages/handshake/challenge_response.h"
#include "sim/application.h"

namespace vyrdax::sim {

class ZebPeripheral final : public Topic {
public:
    // Does nothing on a model without one.
    explicit ZebPeripheral(Device& device);

    void OnRestart() override { first_half_.clear(); }

    zeb::PeripheralState state = zeb::PeripheralState::Application;
    uint64_t identity;

private:
    void Serve(const Request& request);
    Bytes Answer(zeb::PeripheralCode code, ByteView parameters, bool refuse);
    bool WriteRecord(ByteView second_half);
    void Switch(zeb::PeripheralState next);

    Device& device_;
    Bytes first_half_;
};

}  // namespace vyrdax::sim
