#include "sim/bootloader/core_chip.h"

#include "bootloaders/chip/core_flasher.h"
#include "sim/bootloader/flash.h"

namespace vyrdax::sim {
namespace {

constexpr size_t kBytesPerPoll = 2048;

}  // namespace

uint32_t CoreChip::CommandOf(ByteView payload) const {
    return ByteReader(payload).Skip(4).U8().value_or(0xFF);
}

std::optional<BootReply> CoreChip::Execute(ByteView payload) {
    ByteReader request(payload);
    const auto marker = request.U16Le();
    const auto length = request.U16Le();
    const auto command = request.U8();
    if (!command || marker != kCoreRequestMarker || length != request.Remaining()) return BootReply{};

    switch (CoreCommand{*command}) {
        case CoreCommand::Data:
            received_.insert(received_.end(), request.Rest().begin(), request.Rest().end());
            image_.clear();
            programmed_ = 0;
            return BootReply{true};
        case CoreCommand::Start:
            Start(request.U32Le().value_or(0));
            return std::nullopt;
        case CoreCommand::Poll:
            return BootReply{true, ByteWriter().U32Le(ProgramSome()).Take()};
    }
    return BootReply{};
}

// What came before the last `size` bytes is left over from a transfer that was given up.
void CoreChip::Start(uint32_t size) {
    if (size == 0 || size > received_.size()) return;
    image_.assign(received_.end() - size, received_.end());
    received_.clear();
    GetDevice().Get<Flash>()->Erase(Id());
}

uint32_t CoreChip::ProgramSome() {
    const ByteView rest = ByteView(image_).subspan(programmed_);
    const ByteView block = rest.first(std::min(rest.size(), kBytesPerPoll));
    if (!block.empty()) GetDevice().Get<Flash>()->Write(Id(), programmed_, block);
    return programmed_ += static_cast<uint32_t>(block.size());
}

}  // namespace vyrdax::sim
