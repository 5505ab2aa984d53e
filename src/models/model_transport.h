// Which link reaches a device when the device service is not used.
#pragma once

#include <vyrdax/device.h>

#include "models/model.h"

namespace vyrdax {

LinkType ChooseLink(const LinkRule& rule, const DaxDevice& record);

}  // namespace vyrdax
