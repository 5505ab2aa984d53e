#include "bootloaders/chip/core_flasher.h"

#include "bootloaders/link/device_transport_layer.h"
#include "firmware/images/built_in_images.h"

namespace vyrdax {
namespace {

constexpr size_t kMaxRequestData = 1536;
constexpr size_t kMaxReplyData = 4098;
// The marker, the data length and the command.
constexpr size_t kPayloadHeaderSize = 5;

constexpr Milliseconds kProgrammingTimeout = 60s;

}  // namespace

Talmo2CoreFlasher::Talmo2CoreFlasher(const BootloaderContext& context, std::string image_path,
                                     ChipId frame_id)
    : device_(context.transport),
      image_path_(std::move(image_path)),
      frame_id_(static_cast<uint16_t>(frame_id)),
      dialog_(context.dialog) {}

bool Talmo2CoreFlasher::Flash(bool /*validate_and_run*/) {
    const auto image = ReadFirmwareImage(image_path_);
    if (!image || image->Size() > UINT32_MAX) return false;

    // A device that does not open fails the first write.
    if (device_.Open()) device_.StartReaders();
    if (!SendImage(image->View())) return false;

    dialog_->Show();
    dialog_->SetText("Sending Firmware to Core in " + device_.GetDescription());
    dialog_->SetProgress(kProgressBusy);
    const bool programmed = Program(static_cast<uint32_t>(image->Size()));
    dialog_->Close();
    CloseDevice();
    return programmed;
}

bool Talmo2CoreFlasher::SendImage(ByteView image) {
    while (!image.empty()) {
        const ByteView block = image.first(std::min(image.size(), kMaxRequestData));
        if (!Request(CoreCommand::Data, block) || !WaitReply(1s)) {
            CloseDevice();
            return false;
        }
        image = image.subspan(block.size());
    }
    return true;
}

bool Talmo2CoreFlasher::Program(uint32_t image_size) {
    if (!Request(CoreCommand::Start, ByteWriter().U32Le(image_size).View())) return false;

    const Deadline deadline(kProgrammingTimeout);
    for (uint32_t taken = 0; taken < image_size;) {
        if (deadline.Expired()) return false;
        SleepFor(250ms);
        if (!Request(CoreCommand::Poll)) return false;
        // A device that is busy programming may leave a poll unanswered.
        const auto reply = WaitReply(300ms);
        if (reply && reply->size() == sizeof taken) taken = ByteReader(*reply).U32Le().value_or(taken);
    }
    return true;
}

bool Talmo2CoreFlasher::Request(CoreCommand command, ByteView data) {
    const auto length = static_cast<uint16_t>(data.size());
    ByteWriter frame;
    frame.U8(kBootFrameStart).U16Le(frame_id_).U16Le(static_cast<uint16_t>(length + kPayloadHeaderSize));
    frame.U16Le(kCoreRequestMarker).U16Le(length).U8(static_cast<uint8_t>(command)).Append(data);
    return device_.Write(frame.View());
}

std::optional<Bytes> Talmo2CoreFlasher::WaitReply(Milliseconds timeout) {
    ByteWriter received;
    std::optional<Bytes> accepted;
    ReadUntil(&device_, timeout, [&](uint8_t byte) {
        ByteReader reply(received.U8(byte).View());
        // Anything but a reply's start byte ends the wait: the reply, if any, is not a reply to this request.
        if (reply.U8() != kBootFrameStart) return true;
        const auto code = reply.U8();
        const auto length = reply.U16Le();
        if (length > kMaxReplyData) return true;
        const auto data = reply.Take(length.value_or(0));
        if (data && code == kReplyAccepted) accepted.emplace(data->begin(), data->end());
        return data.has_value();
    });
    return accepted;
}

void Talmo2CoreFlasher::CloseDevice() {
    device_.StopReaders();
    device_.Close();
}

}  // namespace vyrdax
