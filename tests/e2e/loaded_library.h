// The built library, loaded as a plug-in host would: `library.CALL(vyrdaxGetDLLVersion)`.
#pragma once

#include <dlfcn.h>
#include <vyrdax/vyrdax.h>

#include <stdexcept>

// Takes the signature from the header's declaration and the address from dlsym by the same name,
// so nothing links against the library.
#define CALL(function, ...) Get<decltype(function)>(#function)(__VA_ARGS__)

namespace vyrdax::test {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* path = VYRDAX_LIBRARY) : module_(dlopen(path, RTLD_NOW)) {
        if (!module_) throw std::runtime_error(dlerror());
    }
    // A copy would dlclose the same handle a second time.
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    // Pointers from Get must not be called after this, which may unmap their code.
    ~LoadedLibrary() { dlclose(module_); }

    template <typename Function>
    Function* Get(const char* name) const {
        void* symbol = dlsym(module_, name);
        if (!symbol) throw std::runtime_error(dlerror());
        return reinterpret_cast<Function*>(symbol);
    }

private:
    void* module_;
};

}  // namespace vyrdax::test
