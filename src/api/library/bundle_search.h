// Where the library looks for its firmware bundle when it starts, and how it words the outcome of a load.
#pragma once

#include <string>
#include <string_view>

#include "firmware/bundle/load_status.h"

namespace vyrdax {

// Ok when a bundle of this version was loaded; otherwise the status that ended the search.
FirmwareLoaderStatus SearchFirmwareBundle(std::string_view version);

std::string_view FirmwareLoaderErrorText(FirmwareLoaderStatus status);
// A line for each finding.
std::string FirmwareLoadDetailsText(const FirmwareLoadDetails& details);

}  // namespace vyrdax
