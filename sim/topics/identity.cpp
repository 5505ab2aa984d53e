#include "sim/topics/identity.h"

#include "sim/application.h"
#include "sim/environment.h"

namespace vyrdax::sim {
namespace {

constexpr uint64_t kIdentityHighHalf = 0x51D0'0001;
constexpr uint64_t kImeiBase = 1'000'000'000'000;

// Locally administered, and different for every device and network.
NetworkMacAddress MacAddressOf(uint32_t serial_number, uint16_t network_id) {
    NetworkMacAddress entry{network_id};
    CopyBytes(ByteWriter().U8(0x02).U32Be(serial_number).U8(network_id).View(), entry.address);
    return entry;
}

std::vector<NetworkMacAddress> MacAddressesOf(const DevicePort& port) {
    std::vector addresses{MacAddressOf(port.GetSerialNumber(), DAX_NETWORK_DEVICE)};
    for (const uint32_t index : port.GetSupportedNetworks()) {
        const NetworkDefinition* network = DeviceIndexToNetworkId(index);
        if (network && IsEthernet(network->type)) {
            addresses.push_back(MacAddressOf(port.GetSerialNumber(), network->id));
        }
    }
    return addresses;
}

}  // namespace

Identity::Identity(Device& device)
    : identity(kIdentityHighHalf << 32 | device.SerialNumber()),
      secrets(ProvideSecrets(static_cast<uint8_t>(device.Port().GetModelId()))),
      imei(kImeiBase + device.SerialNumber()),
      mac_addresses(MacAddressesOf(device.Port())) {
    const auto application = device.Get<Application>();
    application->On(Command::Identity,
                    [this](const Request& request) { request.Reply(ByteWriter().U64Le(identity).View()); });
    application->On(Command::Challenge, [this](const Request& request) {
        const auto challenge = ByteReader(request.data).Record<Challenge>();
        if (!challenge) return request.Judge(CommandStatus::InvalidData);
        request.Reply(AnswerChallenge(*challenge, identity, secrets));
    });
    application->On(Command::Imei,
                    [this](const Request& request) { request.Reply(ByteWriter().U64Le(imei).View()); });
    application->On(ExtendedCommand::MacAddresses,
                    [this](const Request& request) { request.Reply(EncodeMacAddresses(mac_addresses)); });
}

}  // namespace vyrdax::sim
