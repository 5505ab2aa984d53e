#include "sim/quarrin/zolv_boards.h"

#include "bootloaders/quarrin/quarrin_bootloader.h"
#include "sim/bootloader/mendo_mode.h"
#include "sim/environment.h"
#include "sim/topics/versions.h"

namespace vyrdax::sim {
namespace {

using namespace chip;

constexpr Framing kOdd{.parity = Parity::Odd};

}  // namespace

ZolvBoards::ZolvBoards(Device& device) : device_(device) {
    const auto mode = device.Get<MendoMode>();
    // The main chip answers to this id only to say its own.
    mode->Add(kZolvMpic, {.frame_id = kZolvMpic, .framing = kOdd}).reported_id = kZolvMchip;
    Seat(kMainChannel, kZolvMchip, kZolvZchip);

    const uint16_t hid = device.Type() == DeviceType::Quarrin ? kQuarrinHid : kTovelHid;
    mode->Add(hid, {.frame_id = hid, .channel = kHidChannel});
    mode->Add(kZolvEndpoint, {.frame_id = kZolvEndpoint, .framing = kOdd, .channel = kHidChannel});
    OnRestart();
}

void ZolvBoards::FitSprettBoard() {
    const auto versions = device_.Get<Versions>();
    versions->Replace(kZolvMchip, kSprettZchip);
    versions->Replace(kZolvZchip, kSprettFchip);

    const auto mode = device_.Get<MendoMode>();
    mode->Chip(kZolvMpic).reported_id = kSprettZchip;
    mode->Add(kSprettZchip, {.frame_id = kSprettZchip, .framing = kOdd, .is_main = true});
    mode->Add(kSprettFchip, {.frame_id = kSprettFchip, .framing = kOdd});
}

void ZolvBoards::FillSlot(Channel slot) {
    const ChipId main_chip = slot == kSlotAChannel ? kZolvSlot1Mchip : kZolvSlot2Mchip;
    const ChipId zynq_chip = slot == kSlotAChannel ? kZolvSlot1Zchip : kZolvSlot2Zchip;
    for (const ChipId id : {main_chip, zynq_chip})
        device_.Get<Versions>()->Set(id, DevelopmentVersionWord(id));
    Seat(slot, main_chip, zynq_chip);
}

void ZolvBoards::OnRestart() {
    device_.Get<MendoMode>()->Enter(kHidChannel);
}

void ZolvBoards::Seat(Channel channel, ChipId main_chip, ChipId zynq_chip) {
    const auto mode = device_.Get<MendoMode>();
    mode->Add(main_chip, {.frame_id = kZolvMchip, .framing = kOdd, .is_main = true, .channel = channel});
    mode->Add(zynq_chip,
              {.frame_id = kZolvZchip, .framing = Framing{Parity::Odd, ZynqForm::Plain}, .channel = channel});
}

}  // namespace vyrdax::sim
