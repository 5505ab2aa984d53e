// The USB link of a Quarrin or Tovel: a COM port with all its channels in records, and the way to its FPGA.
#pragma once

#include "sim/quarrin/fpga_port.h"
#include "sim/usb/usb_link.h"

namespace vyrdax::sim {

class QuarrinLink final : public UsbLink {
public:
    explicit QuarrinLink(Device& device);
    ~QuarrinLink() override { Stop(); }

    // On the control channel each two bytes are a version. On kRawChannel they go as they are.
    void Send(Channel channel, ByteView bytes) override;
    void Drop(Hangup how) override;

    // For a test to send what is no record.
    static constexpr Channel kRawChannel = 99;

private:
    void FromHost(ByteView bytes) override;

    Bytes pending_;  // the start of a record
    const FpgaPort fpga_port_;
};

}  // namespace vyrdax::sim
