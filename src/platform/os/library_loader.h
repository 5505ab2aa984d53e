// A shared library that is bound at run time.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

namespace vyrdax {

// Entry points stay valid while the loader lives. One loader is used by one thread at a time.
class LibraryLoader {
public:
    // what() is the name of the library or of the entry point.
    struct DllNotLoaded : std::runtime_error {
        using runtime_error::runtime_error;
    };
    struct FuncNotFound : std::runtime_error {
        using runtime_error::runtime_error;
    };

    // `name` is a path, or a file name for the system's search. Throws DllNotLoaded.
    explicit LibraryLoader(const std::string& name);
    LibraryLoader(const LibraryLoader&) = delete;
    LibraryLoader& operator=(const LibraryLoader&) = delete;
    ~LibraryLoader();

    // Both throw FuncNotFound.
    void* GetProcedure(const std::string& name);
    template <typename Function>
    void Bind(Function*& entry, const std::string& name) {
        entry = reinterpret_cast<Function*>(GetProcedure(name));
    }

private:
    void* handle_;
    std::map<std::string, void*> procedures_;
};

}  // namespace vyrdax
