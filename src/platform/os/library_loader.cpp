#include "platform/os/library_loader.h"

#include <dlfcn.h>

namespace vyrdax {

// To dlopen, an empty name means the host program.
LibraryLoader::LibraryLoader(const std::string& name)
    : handle_(name.empty() ? nullptr : dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) throw DllNotLoaded(name);
}

LibraryLoader::~LibraryLoader() {
    dlclose(handle_);
}

void* LibraryLoader::GetProcedure(const std::string& name) {
    void*& address = procedures_[name];
    if (!address) address = dlsym(handle_, name.c_str());
    if (!address) throw FuncNotFound(name);
    return address;
}

}  // namespace vyrdax
