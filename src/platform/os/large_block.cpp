#include "platform/os/large_block.h"

#include <sys/mman.h>

namespace vyrdax::os {

std::shared_ptr<uint8_t> AllocateLargeBlock(size_t size) {
    void* block =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    madvise(block, size, MADV_HUGEPAGE);  // only advice
    return {static_cast<uint8_t*>(block), [size](uint8_t* start) { munmap(start, size); }};
}

}  // namespace vyrdax::os
