// The main unit's settings by name, and the operations that are written as such text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "driver/dravik.h"
#include "settings/can_timing.h"
#include "settings/device_parameter_table.h"

namespace vyrdax {

// The number of values, with a terminator after them if there is room. -1 when the settings cannot be read or
// the values do not fit.
int GetDeviceParameters(cvyrDravik& driver, std::string_view names, std::span<char> values);

// Sends the settings only when every item was applied.
ParameterResult SetDeviceParameters(cvyrDravik& driver, std::string_view items, int32_t& error_index,
                                    bool store);

// A period that is not above 0 ends the reports. Stored permanently.
bool SetMiscIOReportPeriod(cvyrDravik& driver, double period);

// These two have the network run on time quanta, until the device restarts.
bool SetCANParameters(cvyrDravik& driver, NetworkId network_id, const CanTiming& timing);
bool SetCANParametersPhilipsSJA1000(cvyrDravik& driver, NetworkId network_id, uint32_t sja_clock,
                                    uint32_t btr0, uint32_t btr1);

}  // namespace vyrdax
