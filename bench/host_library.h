// The library as a host program loads it: by its file, after the simulator has prepared its surroundings.
#pragma once

#include <dlfcn.h>
#include <vyrdax/vyrdax.h>

#include <stdexcept>
#include <string>

namespace vyrdax::bench {

class HostLibrary {
    // First, for the members below are found in it.
    void* module_;

public:
    HostLibrary() : module_(dlopen(VYRDAX_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
        if (!module_) throw std::runtime_error(dlerror());
    }
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;
    ~HostLibrary() { dlclose(module_); }

#define VYRDAX_BENCH_CALL(name) decltype(&::name) name = Get<decltype(&::name)>(#name)
    VYRDAX_BENCH_CALL(vyrdaxFindDevices);
    VYRDAX_BENCH_CALL(vyrdaxOpenDevice);
    VYRDAX_BENCH_CALL(vyrdaxClosePort);
    VYRDAX_BENCH_CALL(vyrdaxFreeObject);
    VYRDAX_BENCH_CALL(vyrdaxGetMessages);
    VYRDAX_BENCH_CALL(vyrdaxWaitForRxMessagesWithTimeOut);
    VYRDAX_BENCH_CALL(vyrdaxTxMessages);
    VYRDAX_BENCH_CALL(vyrdaxGetPerformanceStats);
    VYRDAX_BENCH_CALL(vyrdaxResetPerformanceStats);
    VYRDAX_BENCH_CALL(vyrdaxLoadFirmwareBinary);
#undef VYRDAX_BENCH_CALL

private:
    template <typename Function>
    Function Get(const char* name) const {
        void* symbol = dlsym(module_, name);
        if (!symbol) throw std::runtime_error(std::string("the library lacks ") + name);
        return reinterpret_cast<Function>(symbol);
    }
};

}  // namespace vyrdax::bench
