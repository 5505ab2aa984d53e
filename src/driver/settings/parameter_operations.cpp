#include "driver/settings/parameter_operations.h"

#include <algorithm>

#include "driver/settings/settings_operations.h"
#include "platform/text/format.h"

namespace vyrdax {
namespace {

// The table over `block`, which it fills with the main unit's settings.
std::optional<DeviceParameterTable> ReadTable(cvyrDravik& driver, Bytes& block) {
    auto read = driver.Settings().GetConfiguration(kMainChannel);
    const auto type = driver.GetTransportDeviceType();
    if (!read || !type) return std::nullopt;
    block = std::move(*read);
    DeviceParameterTable table(*type);
    table.SetSettingsBlock(block);
    return table;
}

bool Apply(cvyrDravik& driver, std::string_view items, bool store) {
    int32_t error_index = 0;
    return SetDeviceParameters(driver, items, error_index, store) == ParameterResult::Applied;
}

// "can3", for instance: which network that is differs between the models.
std::optional<std::string> CanParameterName(const cvyrDravik& driver, NetworkId network_id) {
    const auto layout = GetSettingsLayout(driver.GetTransportDeviceType().value_or(DeviceType::Unknown));
    if (!layout) return std::nullopt;
    for (const SettingKind kind : {SettingKind::Can, SettingKind::SingleWireCan}) {
        if (const SettingRow* row = layout->Find(network_id, kind)) return std::string(row->name);
    }
    return std::nullopt;
}

bool Refuse(cvyrDravik& driver, Error reason) {
    driver.SetLastAPIError(reason);
    return false;
}

}  // namespace

int GetDeviceParameters(cvyrDravik& driver, std::string_view names, std::span<char> values) {
    Bytes block;
    const auto table = ReadTable(driver, block);
    if (!table) return -1;

    const auto [count, text] = table->GetParameters(names);
    if (count == 0) return 0;
    if (text.size() > values.size()) return -1;
    std::copy_n(text.c_str(), std::min(text.size() + 1, values.size()), values.begin());
    return count;
}

ParameterResult SetDeviceParameters(cvyrDravik& driver, std::string_view items, int32_t& error_index,
                                    bool store) {
    const auto lock = driver.Settings().Lock();
    Bytes block;
    auto table = ReadTable(driver, block);
    if (!table) return ParameterResult::Failed;

    const ParameterResult result = table->SetParameters(items, error_index);
    if (result != ParameterResult::Applied) return result;
    const bool sent =
        driver.Settings().SendConfiguration(block, store ? 0 : kConfigurationDoNotStore, kMainChannel);
    return sent ? ParameterResult::Applied : ParameterResult::Failed;
}

bool SetMiscIOReportPeriod(cvyrDravik& driver, double period) {
    if (!(period > 0)) return Apply(driver, "misc_io_on_report_events=0,misc_io_report_period=1", true);
    const auto whole = static_cast<int32_t>(std::min<double>(period, INT32_MAX));
    return Apply(driver, Format("misc_io_on_report_events=1,misc_io_report_period=%d", whole), true);
}

bool SetCANParameters(cvyrDravik& driver, NetworkId network_id, const CanTiming& timing) {
    const auto name = CanParameterName(driver, network_id);
    if (!name) return Refuse(driver, Error::InvalidNetworkId);
    // The fields would cut such values down to some other timing.
    const uint32_t longest =
        std::max({timing.segment1, timing.segment2, timing.propagation, timing.sync_jump_width});
    if (timing.prescaler - 1 > UINT16_MAX || longest > UINT8_MAX)
        return Refuse(driver, Error::InvalidBitRate);

    const std::pair<const char*, uint32_t> fields[] = {{"SetBaudrate", DAX_CAN_BY_TIME_QUANTA},
                                                       {"BRP", timing.prescaler - 1},
                                                       {"TqSeg1", timing.segment1},
                                                       {"TqSeg2", timing.segment2},
                                                       {"TqProp", timing.propagation},
                                                       {"TqSync", timing.sync_jump_width}};
    const auto lock = driver.Settings().Lock();
    return std::ranges::all_of(fields, [&](const auto& field) {
        return Apply(driver, Format("%s/%s=%u", name->c_str(), field.first, field.second), false);
    });
}

bool SetCANParametersPhilipsSJA1000(cvyrDravik& driver, NetworkId network_id, uint32_t sja_clock,
                                    uint32_t btr0, uint32_t btr1) {
    const auto clock =
        ReadNetworkSettings(driver, __func__, network_id, std::mem_fn(&DeviceSettings::GetNetworkClock));
    if (!clock) return false;
    const auto timing = CanTimingFromSja1000(sja_clock, btr0, btr1, *clock);
    return timing ? SetCANParameters(driver, network_id, *timing) : Refuse(driver, Error::InvalidBitRate);
}

}  // namespace vyrdax
