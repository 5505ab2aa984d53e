// The bootloader mode of the models with chip bootloaders: which chips a channel reaches, and how their
// requests are framed. A request that is framed wrongly for its chip gets no reply.
#pragma once

#include <map>
#include <memory>

#include "bootloaders/link/framing.h"
#include "sim/application.h"
#include "sim/bootloader/mendo_chip.h"

namespace vyrdax::sim {

struct ChipPlace {
    uint16_t frame_id = 0;
    // Nothing: any length. A Zynq chip is given as Plain, and takes the wrapped form instead while the
    // device's bootloader is older than 3.0, on a Talmo2.
    std::optional<Framing> framing = Framing{};
    // The channel runs its application when this chip does, and cannot without it.
    bool is_main = false;
    // Silent until the host has sent kSelectMainChip.
    bool needs_select = false;
    Channel channel = kMainChannel;
};

class MendoMode final : public Topic {
public:
    // With the chips of the single-chip, Pellmark4, Mossel, Talmo2 and Ambrel models; none for the others.
    explicit MendoMode(Device& device);

    // From now on, the request to enter the bootloader is answered on the chip's channel.
    MendoChip& Add(ChipId id, const ChipPlace& place);
    // Throws std::out_of_range for an id that is no Mendo chip of the device.
    MendoChip& Chip(ChipId id) const;

    void Enter(Channel channel = kMainChannel);

    // A channel whose main chip has no application comes up in its bootloader.
    void OnRestart() override;

private:
    class Stream;

    struct Seat {
        ChipPlace place;
        std::unique_ptr<BootChip> chip;
    };

    void AddCore(ChipId id);
    void AddModelChips();
    void OnWrapped(const Request& request);
    bool TakesWrappedForm() const;

    const Seat* Find(Channel channel, uint16_t frame_id) const;
    static void Serve(const Peer& from, const Seat& seat, Bytes payload);

    Device& device_;
    std::vector<Seat> seats_;
};

}  // namespace vyrdax::sim
