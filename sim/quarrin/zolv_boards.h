// The boards of a simulated Quarrin or Tovel, and the bootloaders of their chips. It is born with a main
// board of the Talmo2 kind and empty slots.
#pragma once

#include "sim/device.h"

namespace vyrdax::sim {

class ZolvBoards final : public Topic {
public:
    explicit ZolvBoards(Device& device);

    // In place of the main board.
    void FitSprettBoard();
    // A board of the Talmo2 kind.
    void FillSlot(Channel slot);

    // The bootloaders on the HID channel need no kick.
    void OnRestart() override;

private:
    void Seat(Channel channel, ChipId main_chip, ChipId zynq_chip);

    Device& device_;
};

}  // namespace vyrdax::sim
