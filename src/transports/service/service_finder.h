// Asks the local device service for its devices.
#pragma once

#include <vyrdax/device.h>

#include <optional>
#include <vector>

#include "transports/service/service_protocol.h"
#include "transports/type_set.h"

namespace vyrdax {

// Has no lock: discovery uses its one finder under its own.
class DravikNexdFinder {
public:
    DravikNexdFinder();

    // At most `max` records of the wanted types. Nothing when the service does not answer, is out of date
    // or sends a malformed list, or while a firmware update is running.
    std::optional<std::vector<DaxDevice>> FindDevices(const TypeSet& types, size_t max);

private:
    void Connect(const os::SocketAddress& endpoint);
    bool CheckVersion();

    os::SocketAddress endpoint_;
    std::optional<os::SocketHandle> socket_;
    // So that each loss of contact, and each return, is reported once.
    bool contact_lost_ = false;
};

}  // namespace vyrdax
