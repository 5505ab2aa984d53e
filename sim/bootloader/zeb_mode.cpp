#include "sim/bootloader/zeb_mode.h"

#include "sim/application.h"
#include "sim/bootloader/flash.h"
#include "sim/bootloader/image_transfer.h"
#include "sim/topics/identity.h"
#include "sim/topics/versions.h"

namespace vyrdax::sim {

using zeb::Code;

// Cuts the host's bytes into commands. Each Take function returns how many bytes it has used, or 0 to wait
// for more.
class ZebMode::Stream final : public Personality {
public:
    explicit Stream(ZebMode& mode) : mode_(mode) {}

    void Receive(const Peer& from, ByteView bytes) override {
        if (std::exchange(mode_.host_link_, from.link_id) != from.link_id) pending_.clear();
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        while (!pending_.empty() && !from.device->RunsApplication()) {
            const size_t used = mode_.takes_prefix ? TakePrefixed(from) : TakeBare(from);
            if (used == 0) return;
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(used));
        }
        from.device->Dispatch(from, std::exchange(pending_, {}));
    }

private:
    size_t TakePrefixed(const Peer& from) {
        ByteReader reader(pending_);
        if (pending_.front() != kFrameStart) return TakeFollowUp(from);
        const auto marker = reader.U32Le();
        if (!marker) return 0;
        if (marker != zeb::kPrefixMarker) return TakeApplicationFrame(from);

        const auto command = reader.Take(reader.U16Le().value_or(0));
        if (!command) return 0;
        if (!command->empty()) mode_.Serve(from, Code{command->front()}, command->subspan(1));
        return zeb::kPrefixSize + command->size();
    }

    size_t TakeFollowUp(const Peer& from) {
        const auto word = ByteReader(pending_).Record<std::array<uint8_t, 2>>();
        if (!word) return 0;
        if (word != zeb::kEnterFollowUp) return 1;
        from.Send(zeb::kModeReply);
        return word->size();
    }

    // A firmware that hosts the image-transfer service goes on answering as an application.
    size_t TakeApplicationFrame(const Peer& from) {
        ByteReader reader(pending_);
        const size_t count = reader.Skip(1).U8().value_or(0) >> 4;
        const size_t size =
            count != 0 ? (count + 4) / 2 * 2 : std::max<size_t>(reader.U16Le().value_or(0), 2) - 1;
        const auto frame = ByteReader(pending_).Take(size);
        if (!frame) return 0;
        const bool enters = std::ranges::equal(*frame, DeviceCommandFrame(Command::EnterBootloader).View());
        if (!enters && from.device->Get<ImageTransfer>()->offered)
            from.device->Get<Application>()->Receive(from, *frame);
        return size;
    }

    // A real link delivers each bare command as a packet of its own. On a byte stream only the size of the
    // expected firmware tells where the last chunk ends.
    size_t TakeBare(const Peer& from) {
        const Code code{pending_.front()};
        size_t count = 0;
        if (code == Code::Authenticate) count = sizeof(Challenge);
        if (code == Code::DownloadData)
            count = std::min(zeb::kChunkSize, DevelopmentContent(mode_.chip).size() - mode_.download_.size());
        const auto parameters = ByteReader(pending_).Skip(1).Take(count);
        if (!parameters) return 0;
        if (code >= Code::GetInfo && code <= Code::Authenticate) mode_.Serve(from, code, *parameters);
        return 1 + count;
    }

    ZebMode& mode_;
    Bytes pending_;
};

ZebMode::ZebMode(Device& device) : device_(device) {
    const Model& model = device.Port().GetModel();
    if (model.bootloader.bundle_images.empty()) return;
    chip = model.bootloader.bundle_images[0];
    device.Get<Application>()->On(Command::EnterBootloader, [this](const Request&) { Enter(); });
}

void ZebMode::Enter() {
    device_.Restart();
    device_.SetPersonality(std::make_shared<Stream>(*this));
}

void ZebMode::OnRestart() {
    host_link_.reset();
    authenticated_ = false;
    download_.clear();
    if (chip != 0 && !device_.Get<Flash>()->HasApplication(chip))
        device_.SetPersonality(std::make_shared<Stream>(*this));
}

// Without a prefix, the next host's first frames would be taken for commands.
void ZebMode::OnDetach(uint64_t link_id) {
    if (!takes_prefix && host_link_ == link_id) device_.Restart();
}

void ZebMode::Serve(const Peer& from, Code code, ByteView parameters) {
    ServeWithFaults(from, {chip, static_cast<uint32_t>(code)},
                    [&](bool refuse) { return Answer(code, parameters, refuse); });
}

Bytes ZebMode::Answer(Code code, ByteView parameters, bool refuse) {
    // A refused checksum is one that the device found wrong: it takes the command and says so in byte 2.
    const auto refusal = code == Code::VerifyChecksum ? std::optional(Bytes{0}) : std::nullopt;
    const auto data = refuse ? refusal : CarryOut(code, parameters);
    ByteWriter writer;
    writer.U8(static_cast<uint8_t>(code)).U8(data ? zeb::kAccepted : 0).Append(data.value_or(Bytes()));
    Bytes reply = writer.Take();
    reply.resize(ReplySize(code));
    return reply;
}

size_t ZebMode::ReplySize(Code code) const {
    switch (code) {
        case Code::GetInfo:
            return 26;
        case Code::Authenticate:
        case Code::SanityCheck:
            return 10;
        case Code::ReadDownloadedLength:
        case Code::ReadProgrammedLength:
            return 6;
        case Code::RunApplication:
            return 0;
        default:
            if (code == Code::DownloadData && !zeb::IsWrittenDirectly(chip)) return 0;
            return takes_prefix ? 4 : 2;
    }
}

std::optional<Bytes> ZebMode::CarryOut(Code code, ByteView parameters) {
    const auto identity = device_.Get<Identity>();
    const auto accept_if = [](bool condition) { return condition ? std::optional(Bytes()) : std::nullopt; };
    ByteReader reader(parameters);
    switch (code) {
        case Code::GetInfo:
            return ByteWriter()
                .Fill(13)
                .U64Le(identity->identity)
                .Fill(2)
                .U8(static_cast<uint8_t>(chip))
                .Take();
        case Code::SanityCheck:
            return accept_if(reader.U8() == 1 ? reader.U64Le() == zeb::kSanityPatterns[0]
                                              : reader.U64Le() == zeb::kSanityPatterns[1]);
        case Code::CheckVersion:
            return accept_if(parameters.size() == 2);
        case Code::Authenticate: {
            authenticated_ = true;
            const Challenge challenge = reader.Record<Challenge>().value_or(Challenge{});
            return ByteWriter()
                .Append(AnswerChallenge(challenge, identity->identity, identity->secrets))
                .Take();
        }
        case Code::BeginDownload:
            download_.clear();
            programmed_ = 0;
            return accept_if(authenticated_);
        case Code::DownloadData:
            download_.insert(download_.end(), parameters.begin(), parameters.end());
            return accept_if(parameters.size() <= zeb::kChunkSize - (takes_prefix ? zeb::kPrefixSize : 0));
        case Code::EndDownload:
            if (zeb::IsWrittenDirectly(chip)) InstallFirmware(device_, chip, download_);
            return Bytes();
        case Code::ReadDownloadedLength:
            return ByteWriter().U32Le(download_.size()).Take();
        case Code::VerifyChecksum:
            return Bytes{download_.size() >= zeb::kChecksumSize &&
                         std::ranges::equal(parameters, ByteView(download_).last(zeb::kChecksumSize))};
        case Code::ProgramFlash: {
            const bool names_chip = chip == chip::kOrla2Zchip ? reader.U8() == chip : parameters.empty();
            if (names_chip) InstallFirmware(device_, chip, download_);
            return accept_if(names_chip);
        }
        case Code::ReadProgrammedLength:
            programmed_ = std::min(programmed_ + download_.size() / 2 + 1, download_.size());
            return ByteWriter().U32Le(programmed_).Take();
        case Code::RunApplication:
            device_.Restart();
            return Bytes();
    }
    return std::nullopt;
}

}  // namespace vyrdax::sim
