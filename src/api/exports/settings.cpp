// The exports of <vyrdax/settings.h>.
#include <vyrdax/settings.h>

#include "api/exports/call_path.h"
#include "api/exports/unexported.h"
#include "driver/dravik.h"
#include "settings/layout.h"

using namespace vyrdax;

namespace {

// In place of a channel: the object's active one.
constexpr std::optional<uint32_t> kActiveChannel;

// A negative size is larger than every structure.
template <typename Byte>
std::span<Byte> Portion(Byte* structure, size_t structure_size, int32_t size) {
    return {structure, std::min<size_t>(static_cast<uint32_t>(size), structure_size)};
}

// Runs `transfer` on the object's driver and the channel, if there is a driver and its link is up.
template <typename Transfer>
int WithSettings(DaxHandle handle, std::string_view operation, std::optional<uint32_t> channel,
                 Transfer transfer) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        cvyrDravik* driver = device.SettingsDriver();
        if (!driver || !driver->CheckLink(operation)) return false;
        return transfer(driver->Settings(),
                        channel ? *channel : device.GetActiveZolvChannel().value_or(kMainChannel));
    });
}

int ReadSettingsStruct(DaxHandle handle, void* structure, size_t structure_size, int32_t size,
                       std::optional<uint32_t> channel) {
    if (!structure) return 0;
    const auto out = Portion(static_cast<uint8_t*>(structure), structure_size, size);
    return WithSettings(handle, __func__, channel, [&](SettingsBlock& settings, uint32_t unit) {
        const auto lock = settings.Lock();
        std::ranges::fill(out, 0);
        if (!settings.ReadDeviceSettings(unit)) return false;
        settings.CopySettingsOut(out);
        return true;
    });
}

int WriteSettingsStruct(DaxHandle handle, const void* structure, size_t structure_size, int32_t size,
                        int32_t save, std::optional<uint32_t> channel) {
    if (!structure) return 0;
    const auto block = Portion(static_cast<const uint8_t*>(structure), structure_size, size);
    return WithSettings(handle, __func__, channel, [&](SettingsBlock& settings, uint32_t unit) {
        return settings.SendConfiguration(block, save != 0 ? 0 : kConfigurationDoNotStore, unit);
    });
}

// A host may pass a packed record that is only as large as its own structure, so it is taken as bytes.
constexpr size_t kStructureOffset = sizeof DaxDeviceSettings::type;

std::optional<size_t> StructureSize(const void* record) {
    if (!record) return std::nullopt;
    return GetSettingsSize(*ByteReader({static_cast<const uint8_t*>(record), kStructureOffset}).U32Le());
}

}  // namespace

int vyrdaxGetDeviceSettings(DaxHandle handle, DaxDeviceSettings* settings, int32_t size, uint32_t channel) {
    const auto whole = StructureSize(settings);
    return whole && ReadSettingsStruct(handle, reinterpret_cast<uint8_t*>(settings) + kStructureOffset,
                                       *whole, size, channel);
}

int vyrdaxSetDeviceSettings(DaxHandle handle, const DaxDeviceSettings* settings, int32_t size, int32_t save,
                            uint32_t channel) {
    const auto whole = StructureSize(settings);
    return whole && WriteSettingsStruct(handle, reinterpret_cast<const uint8_t*>(settings) + kStructureOffset,
                                        *whole, size, save, channel);
}

// NOLINTBEGIN(bugprone-macro-parentheses): a type cannot stand in parentheses.
#define MODEL_SETTINGS(model, Structure, channel)                                             \
    int vyrdaxGet##model##Settings(DaxHandle handle, Structure* settings, int32_t size) {     \
        return ReadSettingsStruct(handle, settings, sizeof *settings, size, channel);         \
    }                                                                                         \
    int vyrdaxSet##model##Settings(DaxHandle handle, const Structure* settings, int32_t size, \
                                   int32_t save) {                                            \
        return WriteSettingsStruct(handle, settings, sizeof *settings, size, save, channel);  \
    }
// NOLINTEND(bugprone-macro-parentheses)

MODEL_SETTINGS(Talmo2, SLorritSettings, kActiveChannel)
MODEL_SETTINGS(TalmoZolv, STalmoZolvSettings, kActiveChannel)
MODEL_SETTINGS(ZebOrla, SZebOrlaSettings, kMainChannel)
MODEL_SETTINGS(ZebVenn2, SZebVenn2Settings, kMainChannel)
MODEL_SETTINGS(Pelk412, Pelk412Settings, kMainChannel)
MODEL_SETTINGS(Pelk4, SPelk4Settings, kMainChannel)
MODEL_SETTINGS(ZebOrla2, SZebOrla2Settings, kMainChannel)
MODEL_SETTINGS(Pelk4Ind, Pelk4IndSettings, kMainChannel)

int vyrdaxGetNetidforSlaveZolvs(uint64_t* network_id, int32_t slot) {
    if (!network_id) return 0;
    *network_id = NetworkIdOnChannel(static_cast<NetworkId>(*network_id), static_cast<uint32_t>(slot));
    return 1;
}

int vyrdaxGetZolvSimpleNetid(uint64_t* network_id) {
    if (!network_id) return 0;
    *network_id = SplitNetworkId(static_cast<NetworkId>(*network_id)).plain_id;
    return 1;
}
