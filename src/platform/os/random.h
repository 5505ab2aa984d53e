// The system's cryptographic random source.
#pragma once

#include "platform/bytes.h"

namespace vyrdax::os {

[[nodiscard]] bool FillRandom(MutableByteView bytes);

}  // namespace vyrdax::os
