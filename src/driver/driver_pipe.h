// The message pipe over a driver.
#pragma once

#include <vyrdax/device.h>

#include <memory>
#include <optional>
#include <vector>

#include "catalogue/networks.h"
#include "protocols/dravik_pipe.h"

namespace vyrdax {

class cvyrDravik;

class CDravikPipeOvercvyrDravik final : public IDravikPipe {
public:
    // Borrows the driver. Close closes it only if Open had to open it: otherwise it is someone else's
    // connection.
    CDravikPipeOvercvyrDravik(cvyrDravik& driver, NetworkId network_id);
    // Each Open makes a driver of its own for this device.
    CDravikPipeOvercvyrDravik(const DaxDeviceShort& device, NetworkId network_id);
    ~CDravikPipeOvercvyrDravik() override;

    bool Open() override;
    bool Close() override;
    bool IsOpen() override;
    bool Authenticate() override;

    bool ReadMessages() override;
    const std::vector<DaxMessage>& GetMessages() override { return messages_; }
    void ClearMessages() override { messages_.clear(); }

    bool Transmit(const DaxMessage& message) override;

private:
    const NetworkId network_id_;
    const std::optional<DaxDeviceShort> device_;
    std::unique_ptr<cvyrDravik> owned_driver_;
    cvyrDravik* driver_ = nullptr;
    bool opened_here_ = false;
    std::vector<DaxMessage> messages_;
};

}  // namespace vyrdax
