// The message pipe over a driver.
#pragma once

#include <vyrdax/device.h>

#include <memory>
#include <optional>
#include <vector>

#include "catalogue/networks.h"
#include "driver/core/receive_buffer.h"
#include "protocols/dravik_pipe.h"

namespace vyrdax {

class cvyrDravik;

class CDravikPipeOvercvyrDravik final : public IDravikPipe {
public:
    // Borrows the driver. Close closes it only if Open had to open it: otherwise it is someone else's
    // connection.
    CDravikPipeOvercvyrDravik(cvyrDravik& driver, NetworkId network_id);
    // Borrows a driver that may go before the pipe: from then on every operation fails.
    CDravikPipeOvercvyrDravik(std::weak_ptr<cvyrDravik> driver, NetworkId network_id);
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
    // The driver for one call, kept alive until it returns; null when there is none.
    std::shared_ptr<cvyrDravik> Driver() const;

    const NetworkId network_id_;
    const std::optional<DaxDeviceShort> device_;
    std::unique_ptr<cvyrDravik> owned_driver_;
    cvyrDravik* driver_ = nullptr;
    std::weak_ptr<cvyrDravik> weak_driver_;
    bool opened_here_ = false;
    std::vector<DaxMessage> messages_;
    PayloadArena payloads_;  // those of messages_, which other readers of the driver leave alone
};

}  // namespace vyrdax
