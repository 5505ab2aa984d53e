// Shows a MAC under its vendor's name, from the list "manuf" in the program folder.
// Until someone starts the loading the list is empty and only the well-known group addresses have names.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/threads/fork_hooks.h"

namespace vyrdax {

class MACVendorLookup {
public:
    struct VendorText {
        std::string text;
        bool named = false;  // false: just the six bytes
    };

    static MACVendorLookup& GetInstance();

    MACVendorLookup() = default;
    ~MACVendorLookup();

    // Reads the list on a thread, once. Throws std::system_error when no thread can be had.
    void StartLoading();
    bool IsLoaded();

    // Waits for the loading to end and empties the list, which stays loaded: for the process's one
    // instance as the library is unloaded or the process exits. A lookup after it finds no vendor.
    void Release();

    // Both take a packed MAC, and wait while the list is being read.
    std::optional<std::string> FindVendor(uint64_t mac);
    VendorText GetVendorText(uint64_t mac);

private:
    enum class State { Idle, Loading, Loaded };

    void Load();
    // In a forked child, which has no loader: a loading that was under way is left undone, as if it had not
    // been started, and the lock and the waiters' condition are made anew.
    void ForgetLoader();

    static const ForkRegistration kFork;

    std::mutex mutex_;
    std::condition_variable loaded_;
    State state_ = State::Idle;
    std::map<uint32_t, std::string> vendors_;  // by the first three bytes, packed
    std::thread loader_;
};

}  // namespace vyrdax
