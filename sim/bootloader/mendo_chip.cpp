#include "sim/bootloader/mendo_chip.h"

#include "sim/bootloader/flash.h"
#include "sim/topics/identity.h"
#include "sim/topics/versions.h"
#include "tools/firmware/development_images.h"

namespace vyrdax::sim {

MendoChip::MendoChip(Device& device, ChipId id)
    : BootChip(device, id), parameter_block(tools::kDevelopmentRecordSize) {}

std::optional<BootReply> MendoChip::Execute(ByteView payload) {
    const auto flash = GetDevice().Get<Flash>();
    ByteReader request(payload);
    switch (MendoCommand{request.U8().value_or(0)}) {
        case MendoCommand::GetInfo:
            return Info();
        case MendoCommand::Authenticate:
            return Authenticate(request);
        case MendoCommand::GetVersion:
            return BootReply{true, ByteWriter().U64Le(version_record).Take()};
        case MendoCommand::CheckCompatibility:
            return BootReply{request.Record<std::array<uint8_t, 4>>() >= oldest_library};
        case MendoCommand::Erase:
            flash->Erase(Id());
            return BootReply{true};
        case MendoCommand::WriteSector:
            return BootReply{WriteSector(request)};
        case MendoCommand::ValidateApplication:
            return BootReply{flash->HasApplication(Id())};
        case MendoCommand::RunApplication:
        case MendoCommand::Finish:
            return BootReply{Run()};
        case MendoCommand::ReadBlock:
            return SectorReply(flash->Content(Id()));
        case MendoCommand::ReadParameterBlock:
            return SectorReply(parameter_block);
        case MendoCommand::WriteParameterBlock:
            CopyBytes(request.Skip(1).Take(parameter_block.size()).value_or(ByteView{}), parameter_block);
            return BootReply{request.Ok()};
        case MendoCommand::ControlWord:
            if (const auto word = request.Skip(1).U16Le()) control_words.push_back(*word);
            return BootReply{request.Ok()};
    }
    return BootReply{};
}

BootReply MendoChip::Info() const {
    const auto versions = GetDevice().Get<Versions>();
    const MajorMinor bootloader = versions->hardware.bootloader;
    const MajorMinor application = SplitVersionWord(versions->Word(Id()).value_or(kNoVersionWord));

    ByteWriter info;
    info.U8(bootloader.major).U8(bootloader.minor).U8(application.major).U8(application.minor).Fill(3);
    info.U16Le(static_cast<uint16_t>(parameter_block.size())).Fill(4);
    info.U64Le(GetDevice().Get<Identity>()->identity);
    info.U8(static_cast<uint8_t>(GetDevice().Port().GetModelId())).U8(0).U8(reported_id);
    return {true, info.Take()};
}

BootReply MendoChip::Authenticate(ByteReader request) const {
    const auto challenge = request.Skip(3).Record<Challenge>();
    if (!challenge) return {};
    const auto own = GetDevice().Get<Identity>();
    return {true,
            ByteWriter().U8(0).Append(AnswerChallenge(*challenge, own->identity, own->secrets)).U8(0).Take()};
}

bool MendoChip::WriteSector(ByteReader request) const {
    const auto address = request.Skip(kSectorAddressOffset - 1).U32Le();
    const auto sector = request.Take(parameter_block.size());
    if (!address || !sector || request.Remaining() > 1) return false;

    Bytes data(sector->begin(), sector->end());
    const auto own = GetDevice().Get<Identity>();
    // A board's Zynq chip is the same part in whichever slot it stands.
    const bool plain =
        TakesPlainImage(Id()) || Id() == chip::kZolvSlot1Zchip || Id() == chip::kZolvSlot2Zchip;
    if (!plain) XteaDecipher(kXteaCycles, data, IdentityKey(own->identity, own->secrets.words));
    return GetDevice().Get<Flash>()->Write(Id(), *address, data);
}

BootReply MendoChip::SectorReply(ByteView content) const {
    Bytes sector(parameter_block.size());
    CopyBytes(content, sector);
    return {true, ByteWriter().U8(0).Append(sector).U8(0).Take()};
}

bool MendoChip::Run() const {
    if (!GetDevice().Get<Flash>()->HasApplication(Id())) return false;
    if (on_run) on_run();
    return true;
}

}  // namespace vyrdax::sim
