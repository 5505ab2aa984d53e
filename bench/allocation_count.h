// Counts the heap allocations of the whole process while asked to, by standing in for the C library's
// allocator. The benchmark's host process holds nothing but the library and its own loops, which allocate
// nothing while they count.
#pragma once

#include <cstdint>

namespace vyrdax::bench {

void StartCountingAllocations();
// The allocations since the start.
uint64_t StopCountingAllocations();

}  // namespace vyrdax::bench
