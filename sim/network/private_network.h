// The network in which simulated devices may broadcast: two namespaces of their own, joined by a veth pair.
//
//     the host's:    host0 192.0.2.1  ----  device0 192.0.2.2    :the devices'
//
// Nothing in them reaches the machine's real interfaces. It all ends with the process.
#pragma once

#include <functional>
#include <string>

#include "platform/os/network_services.h"

namespace vyrdax::sim {

inline constexpr const char* kHostAdapter = "host0";
inline constexpr const char* kDeviceAdapter = "device0";

// Moves the main thread, and all that it starts afterwards, to the host's side of a new network. A process
// without the right to do so is replaced by its own command line run under `unshare`, so call this early;
// `before_restart` may clean up. False when the system allows neither.
bool EnterPrivateNetwork(const std::function<void()>& before_restart = {});

// The rest throws std::runtime_error unless the caller is on the host's side.

// Runs `task` on the devices' side. The sockets and capture handles that it makes stay there.
void OnDeviceSide(const std::function<void()>& task);

// The address and index of an adapter on the calling thread's side.
os::IpAddressRow AdapterAddress(const std::string& name);

// Carries out commands of ip(8), one to a line, on the calling thread's side.
void RunIp(const std::string& commands);

}  // namespace vyrdax::sim
