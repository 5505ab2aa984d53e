// One device's memory: what an open, idle device costs the host process, and what its receive buffers
// hold at most under load.
//
// Resident memory on its own is a poor measure: it counts pages of the benchmark's own buffers, code pages
// of the library that the first open happens to fault in, and heap pages that an allocator keeps after a
// free. So the idle cost is what the library holds: the heap bytes that it has allocated, over all arenas,
// and the resident pages of the stacks of the threads that it started. The load is measured by filling the
// receive buffers, which then drop what does not fit, as the anonymous resident memory that this adds.
#include <dirent.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/host_side.h"
#include "bench/process_usage.h"

namespace vyrdax::bench {
namespace {

using namespace std::chrono_literals;

// More than a read can take out, so that the receive buffer surely fills and drops the rest.
constexpr uint64_t kFillingBurst = 2 * DAX_MAX_MESSAGES;
constexpr double kGiveUp = 10;  // s for one burst
constexpr int kStackTries = 100;

size_t HeapInUse() {
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// A field of /proc/self/status in KiB, such as "RssAnon".
long StatusKib(const char* field) {
    long value = -1;
    if (FILE* file = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t length = std::strlen(field);
        while (value < 0 && std::fgets(line, sizeof line, file)) {
            if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
                value = std::strtol(line + length + 1, nullptr, 10);
            }
        }
        std::fclose(file);
    }
    if (value < 0) throw std::runtime_error(std::string("cannot read ") + field);
    return value;
}

std::vector<long> ThreadIds() {
    std::vector<long> threads;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] != '.') threads.push_back(std::strtol(entry->d_name, nullptr, 10));
        }
        closedir(tasks);
    }
    std::sort(threads.begin(), threads.end());
    return threads;
}

// Where a thread's stack stood when it last entered the kernel; 0 while it runs.
uintptr_t StackPointer(long thread) {
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    char text[512] = {};
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        if (!std::fgets(text, sizeof text, file)) text[0] = 0;
        std::fclose(file);
    }
    // "NUMBER ARGUMENTS... STACK PROGRAM", or "-1 STACK PROGRAM" outside a call, or "running".
    char* program = std::strrchr(text, ' ');
    if (program == nullptr || program == text) return 0;
    *program = 0;
    const char* stack = std::strrchr(text, ' ');
    return stack == nullptr ? 0 : std::strtoull(stack + 1, nullptr, 16);
}

// The resident KiB of the mapping that holds `address`.
long MappingResidentKib(uintptr_t address) {
    FILE* file = std::fopen("/proc/self/smaps", "r");
    if (!file) return -1;
    long resident = -1;
    bool inside = false;
    char line[512];
    while (resident < 0 && std::fgets(line, sizeof line, file)) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " ", &start, &end) == 2) {
            inside = start <= address && address < end;
        } else if (inside && std::strncmp(line, "Rss:", 4) == 0) {
            resident = std::strtol(line + 4, nullptr, 10);
        }
    }
    std::fclose(file);
    return resident;
}

long StackResidentKib(long thread) {
    for (int i = 0; i < kStackTries; ++i) {
        if (const uintptr_t stack = StackPointer(thread)) return MappingResidentKib(stack);
        std::this_thread::sleep_for(1ms);
    }
    throw std::runtime_error("cannot find a thread's stack");
}

}  // namespace

DeviceMemory::DeviceMemory(Bench& bench)
    : bench_(bench), records_(DAX_MAX_MESSAGES), threads_(ThreadIds()), heap_(HeapInUse()) {}

void DeviceMemory::MeasureIdle() {
    const size_t heap = HeapInUse() - heap_;
    long stacks = 0;
    int started = 0;
    for (const long thread : ThreadIds()) {
        if (std::binary_search(threads_.begin(), threads_.end(), thread)) continue;
        stacks += StackResidentKib(thread);
        ++started;
    }
    Note("device_heap_kib", static_cast<double>(heap) / 1024);
    Note("device_stacks_kib", static_cast<double>(stacks));
    Report("device_idle_kib", static_cast<double>(heap) / 1024 + static_cast<double>(stacks));
    Report("device_threads", started);
}

// Fills the receive buffer, takes it out, which leaves those records in the library's hands until the next
// read, and fills the buffer again.
void DeviceMemory::MeasureFull(DaxHandle handle) {
    const long idle = StatusKib("RssAnon");
    const size_t heap = HeapInUse();
    Fill(handle);
    TakeOut(handle);
    Fill(handle);
    const long full = StatusKib("RssAnon");
    const size_t full_heap = HeapInUse();
    Note("device_full_heap_mib", static_cast<double>(full_heap - heap) / (1024 * 1024));
    Report("device_full_mib", static_cast<double>(full - idle) / 1024);
    TakeOut(handle);
}

void DeviceMemory::Fill(DaxHandle handle) {
    bench_.library.vyrdaxResetPerformanceStats(handle);
    bench_.control.Ask("burst 0 %llu", static_cast<unsigned long long>(kFillingBurst));
    const auto start = std::chrono::steady_clock::now();
    DaxPerformanceStats stats{};
    while (bench_.library.vyrdaxGetPerformanceStats(handle, &stats) &&
           uint64_t{stats.received} + stats.dropped < kFillingBurst) {
        if (SecondsSince(start) > kGiveUp) throw std::runtime_error("a burst did not arrive");
        std::this_thread::sleep_for(1ms);
    }
    if (stats.dropped == 0) throw std::runtime_error("a burst did not fill the receive buffer");
}

void DeviceMemory::TakeOut(DaxHandle handle) {
    int32_t count = 0;
    int32_t errors = 0;
    bench_.library.vyrdaxGetMessages(handle, records_.data(), &count, &errors);
}

}  // namespace vyrdax::bench
