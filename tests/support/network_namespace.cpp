#include "tests/support/network_namespace.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "discovery/find_devices.h"
#include "platform/os/system.h"
#include "sim/network/private_network.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

void ReportNoNamespace() {
    constexpr const char* kWhy = "no network namespace can be made here";
    if (os::GetEnvironment("CI") == "true") FAIL() << kWhy;
    GTEST_SKIP() << kWhy;
}

}  // namespace

bool IsolateNetwork() {
    ShutDownDiscovery();  // it keeps the sockets and adapters of the network that it has seen
    if (!sim::EnterPrivateNetwork([] { std::filesystem::remove_all(Root()); })) {
        ReportNoNamespace();
        return false;
    }
    SetCaptureRight(true);
    return true;
}

void SetCaptureRight(bool held) {
    __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, sets) != 0) return;
    sets[0].effective &= ~CAP_TO_MASK(CAP_NET_RAW);
    if (held) sets[0].effective |= sets[0].permitted & CAP_TO_MASK(CAP_NET_RAW);
    syscall(SYS_capset, &header, sets);
}

void SettlingClock::Settle() {
    if (std::this_thread::get_id() != thread_ || std::exchange(settling_, true)) return;
    simulator_.Settle();
    settling_ = false;
}

}  // namespace vyrdax::test
