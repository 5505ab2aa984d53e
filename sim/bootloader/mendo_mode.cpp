#include "sim/bootloader/mendo_mode.h"

#include <stdexcept>

#include "bootloaders/chip/talmo_bootloaders.h"
#include "models/model.h"
#include "sim/bootloader/core_chip.h"
#include "sim/bootloader/flash.h"
#include "sim/topics/versions.h"

namespace vyrdax::sim {
namespace {

using namespace chip;

constexpr Framing kOdd{.parity = Parity::Odd};
constexpr Framing kZynq{.parity = Parity::Odd, .zynq = ZynqForm::Plain};

bool IsZynq(const ChipPlace& place) {
    return place.framing && place.framing->zynq != ZynqForm::None;
}

// False when the payload is not framed as the chip needs it.
bool Unframe(Bytes& payload, Framing framing) {
    if ((payload.size() % 2 == 0) != (framing.parity == Parity::Even)) return false;
    ByteReader reader(payload);
    if (framing.zynq == ZynqForm::None || reader.U8() != static_cast<uint8_t>(MendoCommand::WriteSector))
        return true;

    const auto top_bit = reader.U8();
    const auto address = reader.Skip(kSectorAddressOffset - 1).U32Le();
    if (!address || top_bit != *address >> 31) return false;
    payload.erase(payload.begin() + 1);
    return true;
}

}  // namespace

// Cuts a channel's bytes into requests. Anything else, such as a driver's commands, is skipped.
class MendoMode::Stream final : public Personality {
public:
    explicit Stream(const MendoMode& mode) : mode_(mode) {}

    void Receive(const Peer& from, ByteView bytes) override {
        Host& host = hosts_[from.link_id];
        host.pending.insert(host.pending.end(), bytes.begin(), bytes.end());
        ByteView rest = host.pending;
        while (!rest.empty() && !from.device->RunsApplication(from.channel)) {
            const size_t used = Take(from, host, rest);
            if (used == 0) break;
            rest = rest.subspan(used);
        }
        host.pending = Bytes(rest.begin(), rest.end());
    }

private:
    struct Host {
        Bytes pending;
        bool selected_main = false;
    };

    // How many bytes at the front are done with; 0 while a request is incomplete.
    size_t Take(const Peer& from, Host& host, ByteView bytes) const {
        host.selected_main |= bytes.front() == kSelectMainChip;
        ByteReader reader(bytes);
        if (reader.U8() != kBootFrameStart) return 1;
        const auto frame_id = reader.U16Le();
        if (!frame_id) return 0;
        const Seat* seat = mode_.Find(from.channel, *frame_id);
        if (seat == nullptr) return 1;
        const auto payload = reader.Take(reader.U16Le().value_or(0));
        if (!payload) return 0;

        const bool out_of_reach = (seat->place.needs_select && !host.selected_main) ||
                                  (IsZynq(seat->place) && mode_.TakesWrappedForm());
        if (!out_of_reach) Serve(from, *seat, {payload->begin(), payload->end()});
        return bytes.size() - reader.Remaining();
    }

    const MendoMode& mode_;
    std::map<uint64_t, Host> hosts_;
};

MendoMode::MendoMode(Device& device) : device_(device) {
    AddModelChips();
}

void MendoMode::AddModelChips() {
    if (device_.Port().GetGeneration() != kDirectGeneration) return;
    const BootloaderRule& rule = device_.Port().GetModel().bootloader;
    switch (rule.kind) {
        case BootloaderKind::SingleChip:
        case BootloaderKind::Pelk42: {
            const ChipId id = rule.files[0].chip;
            Add(id, {.frame_id = static_cast<uint16_t>(rule.flashed_as != 0 ? rule.flashed_as : id),
                     .is_main = true});
            break;
        }
        case BootloaderKind::Pelk44:
            Add(kPelk44Mchip, {.frame_id = kPelk44Mchip, .framing = kOdd, .is_main = true});
            Add(kPelk44Schip, {.frame_id = kPelk44Schip, .framing = kOdd});
            AddCore(kPelk44Core);
            break;
        case BootloaderKind::Pelk4El:
            Add(kPelk42ElMchip, {.frame_id = kPelk44Mchip, .framing = kOdd, .is_main = true});
            break;
        case BootloaderKind::Mossel:
            Add(kMosselMchip, {.frame_id = kMosselMchip, .is_main = true});
            Add(kMosselSchip, {.frame_id = kMosselSchip});
            break;
        case BootloaderKind::Ambrel:
            Add(kAmbrelMchip, {.frame_id = kAmbrelMchip, .is_main = true, .needs_select = true});
            Add(kAmbrelExtFlash, {.frame_id = kAmbrelExtFlash});
            break;
        case BootloaderKind::Talmo2:
            Add(kTalmo2Mchip, {.frame_id = kTalmo2Mchip, .is_main = true});
            Add(kTalmo2Cchip, {.frame_id = kTalmo2Cchip});
            Add(kTalmo2Zchip, {.frame_id = kTalmo2Zchip, .framing = kZynq});
            AddCore(kTalmo2Core);
            AddCore(kTalmo2CoreSg4);
            device_.Get<Application>()->On(Command{kBootWrapperCommand},
                                           [this](const Request& request) { OnWrapped(request); });
            break;
        default:
            break;
    }
}

MendoChip& MendoMode::Add(ChipId id, const ChipPlace& place) {
    auto owned = std::make_unique<MendoChip>(device_, id);
    MendoChip& added = *owned;
    if (place.is_main)
        added.on_run = [this, channel = place.channel] { device_.SetPersonality(nullptr, channel); };
    seats_.push_back({place, std::move(owned)});
    device_.Get<Application>()->On(Command::EnterBootloader,
                                   [this](const Request& request) { Enter(request.from.channel); });
    return added;
}

void MendoMode::AddCore(ChipId id) {
    seats_.push_back({{.frame_id = static_cast<uint16_t>(id), .framing = std::nullopt},
                      std::make_unique<CoreChip>(device_, id)});
}

MendoChip& MendoMode::Chip(ChipId id) const {
    for (const Seat& seat : seats_) {
        auto* found = dynamic_cast<MendoChip*>(seat.chip.get());
        if (found != nullptr && found->Id() == id) return *found;
    }
    throw std::out_of_range("the device has no such chip bootloader");
}

void MendoMode::Enter(Channel channel) {
    // The application ends here, and with it all that it was sending.
    if (channel == kMainChannel) device_.Restart();
    device_.SetPersonality(std::make_shared<Stream>(*this), channel);
}

void MendoMode::OnRestart() {
    for (const Seat& seat : seats_) {
        if (seat.place.is_main && !device_.Get<Flash>()->HasApplication(seat.chip->Id())) {
            device_.SetPersonality(std::make_shared<Stream>(*this), seat.place.channel);
        }
    }
}

bool MendoMode::TakesWrappedForm() const {
    return device_.Type() == DeviceType::Talmo2 && device_.Get<Versions>()->hardware.bootloader.major < 3;
}

void MendoMode::OnWrapped(const Request& request) {
    ByteReader reader(request.data);
    const Seat* seat = Find(request.from.channel, reader.U16Le().value_or(0));
    const auto length = reader.U16Le();
    if (seat == nullptr || !IsZynq(seat->place) || length != reader.Remaining() || !TakesWrappedForm())
        return;
    Serve(request.from, *seat, {reader.Rest().begin(), reader.Rest().end()});
}

const MendoMode::Seat* MendoMode::Find(Channel channel, uint16_t frame_id) const {
    for (const Seat& seat : seats_) {
        if (seat.place.channel == channel && seat.place.frame_id == frame_id) return &seat;
    }
    return nullptr;
}

void MendoMode::Serve(const Peer& from, const Seat& seat, Bytes payload) {
    if (seat.place.framing && !Unframe(payload, *seat.place.framing)) return;
    const auto reply = seat.chip->Answer(payload);
    if (!reply) return;
    ByteWriter frame;
    frame.U8(kBootFrameStart).U8(reply->accepted ? kReplyAccepted : kReplyRejected);
    from.Send(frame.U16Le(static_cast<uint16_t>(reply->data.size())).Append(reply->data).View());
}

}  // namespace vyrdax::sim
