// Memory for a large amount of data that is written once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vyrdax::os {

// Costs nothing until it is written, and then comes in huge pages where the system has them: faulting in
// small pages one by one can take longer than producing the data. Null on failure.
std::shared_ptr<uint8_t> AllocateLargeBlock(size_t size);

}  // namespace vyrdax::os
