/*
 * Takes the place of the C library's allocating functions: each wrapper adds to a shared counter,
 * then hands the call to glibc's own entry point. A flag gates the counter, so the wrappers are
 * there for the whole run but count only between a start and a stop. Both are atomics, as several
 * threads may allocate at once.
 */
#include "bench/allocation_count.h"

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace vyrdax::bench {
namespace {

std::atomic<bool> counting = false;
std::atomic<uint64_t> allocations = 0;

void Count() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void StartCountingAllocations() {
    // Zeroed before the flag goes up; the other order could wipe out an allocation already
    // counted.
    allocations = 0;
    counting = true;
}

uint64_t StopCountingAllocations() {
    counting = false;
    return allocations;
}

}  // namespace vyrdax::bench

// Every other way to the heap, operator new included, ends in one of these.
extern "C" {

void* malloc(size_t size) {
    vyrdax::bench::Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    vyrdax::bench::Count();
    return __libc_calloc(count, size);
}

void* realloc(void* memory, size_t size) {
    vyrdax::bench::Count();
    return __libc_realloc(memory, size);
}

void* memalign(size_t alignment, size_t size) {
    vyrdax::bench::Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    // Counted inside memalign, so a Count here would count it twice.
    return memalign(alignment, size);
}

int posix_memalign(void** memory, size_t alignment, size_t size) {
    *memory = memalign(alignment, size);
    return *memory ? 0 : 12;  // ENOMEM
}

}  // extern "C"
