// The FPGA of a simulated Quarrin or Tovel, as the version request and the stand-in FPGA library see it. Its
// stored image and those of the modules' FPGAs are in the topic Flash.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "sim/device.h"
#include "sim/quarrin/fpga_protocol.h"

namespace vyrdax::sim {

class Fpga final : public Topic {
public:
    explicit Fpga(Device& device);

    // A datagram of the stand-in library, and its reply. BootFaults can have an ACE image refused.
    Bytes Answer(ByteView request);

    void OnRestart() override;

    uint32_t io_word = 0x8000;
    // These calls are not carried out, and give this.
    std::map<FpgaCall, int32_t> forced_results;
    std::vector<FpgaCall> calls;
    // Runs before each call, under the device's lock.
    std::function<void(FpgaCall)> before_call;
    // What it runs until the reset lines are pulsed; empty for its stored core.
    Bytes bit_image;

private:
    ChipId CoreChip() const;
    bool Execute(FpgaCall call, uint32_t first, uint32_t second, ByteView image);
    void SetLine(uint32_t line, bool high);
    bool FlashAce(ChipId chip, bool as_core, ByteView archive) const;

    Device& device_;
    uint32_t low_lines_ = 0;
};

}  // namespace vyrdax::sim
