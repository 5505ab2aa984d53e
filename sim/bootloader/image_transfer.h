// The image-transfer service of a running firmware. An image is written beside the one in use, and reaches
// the chip's flash memory only when it is committed. Its faults go by TransferOperation.
#pragma once

#include <map>

#include "bootloaders/transfer/transfer_protocol.h"
#include "sim/application.h"

namespace vyrdax::sim {

class ImageTransfer final : public Topic {
public:
    explicit ImageTransfer(Device& device);

    void OnRestart() override { staged_.clear(); }

    // At first, on the models that have the service.
    bool offered = false;
    // From 1 on, an image must be validated and is committed by itself; before, all are committed at once.
    uint32_t agent_version = 1;
    // The version that the host last gave each slot's image before sending it.
    std::map<ImageSlot, uint16_t> told_versions;

private:
    struct Order {
        ImageSlot slot;
        TransferOperation operation;
        uint32_t offset;
        uint32_t value;
        ByteView payload;
    };

    struct Staged {
        uint32_t length = 0;  // 0: not told
        uint32_t erased = 0;
        bool validated = false;
        Bytes content;
    };

    void Serve(const Request& request);
    Bytes Answer(const Order& order);
    Bytes EraseSome(const Order& order);
    bool CarryOut(const Order& order);
    bool Write(Staged& image, const Order& order) const;

    Device& device_;
    std::map<ImageSlot, Staged> staged_;
};

// Programs a whole firmware. A chip with variants reports the one that it then holds.
void InstallFirmware(Device& device, ChipId chip, ByteView firmware);

}  // namespace vyrdax::sim
