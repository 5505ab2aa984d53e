// The bootloader mode of the Zeb models: a download into memory, which the device then programs.
// Its faults go by zeb::Code.
#pragma once

#include "bootloaders/zeb/zeb_protocol.h"
#include "sim/bootloader/faults.h"

namespace vyrdax::sim {

class ZebMode final : public Topic {
public:
    // Does nothing on a model of another kind.
    explicit ZebMode(Device& device);

    // A device whose chip has no application comes up in the mode.
    void OnRestart() override;
    void OnDetach(uint64_t link_id) override;

    // The one that the mode serves; at first the main chip.
    ChipId chip = 0;
    // False: an older firmware, which does not confirm the mode and takes its commands without the prefix.
    bool takes_prefix = true;

private:
    class Stream;

    void Enter();
    void Serve(const Peer& from, zeb::Code code, ByteView parameters);
    // Empty for a command without a reply.
    Bytes Answer(zeb::Code code, ByteView parameters, bool refuse);
    // What follows the status in the reply; nothing refuses the command.
    std::optional<Bytes> CarryOut(zeb::Code code, ByteView parameters);
    size_t ReplySize(zeb::Code code) const;

    Device& device_;
    std::optional<uint64_t> host_link_;
    bool authenticated_ = false;
    Bytes download_;
    size_t programmed_ = 0;
};

}  // namespace vyrdax::sim
