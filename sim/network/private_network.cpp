/*
 * Builds two network namespaces joined by a veth pair and runs work in either. EnterPrivateNetwork
 * moves the calling thread into the first, makes the second on a short-lived thread, and keeps a
 * descriptor of each in host_side and device_side. The other public functions compare those with
 * the caller's own namespace and throw if neither matches, so it has to succeed first. Where the
 * process may not unshare, it replaces itself and starts again from its own arguments.
 */
#include "sim/network/private_network.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>

#include "platform/process/process.h"

namespace vyrdax::sim {
namespace {

// Namespaces belong to threads, and /proc/self would show the main thread's whichever thread asks.
constexpr const char* kOwnNamespace = "/proc/thread-self/ns/net";

// An open descriptor keeps its namespace alive even when no thread is left in it.
os::FileDescriptor host_side;
os::FileDescriptor device_side;

os::FileDescriptor OpenOwnNamespace() {
    return os::FileDescriptor(open(kOwnNamespace, O_RDONLY | O_CLOEXEC));
}

bool IsOn(const os::FileDescriptor& side) {
    struct stat own {};
    struct stat other {};
    return stat(kOwnNamespace, &own) == 0 && fstat(side.Get(), &other) == 0 && own.st_ino == other.st_ino;
}

void RequirePrivateNetwork() {
    if (!IsOn(host_side) && !IsOn(device_side)) throw std::runtime_error("this needs a private network");
}

// A thread takes its namespace with it when it ends.
void OnThreadOfItsOwn(const std::function<void()>& task) {
    // get() waits for the thread and rethrows in the caller what the task threw.
    std::async(std::launch::async, task).get();
}

bool Succeeds(std::vector<std::string> command, std::string& output, const std::string& input = {}) {
    return cvyrProcess().Run({std::move(command)}, 60s, output, input) == 0u;
}

// Returns only when that cannot be done.
void RestartInUserNamespace(const std::function<void()>& before_restart) {
    // Trying it first also ensures that the restarted process will not come here again.
    std::string ignored;
    if (!Succeeds({"unshare", "-rn", "unshare", "-n", "true"}, ignored)) return;

    // The link is resolved now, because after the exec /proc/self/exe would name unshare itself.
    std::vector<std::string> words{"unshare", "-rn", std::filesystem::read_symlink("/proc/self/exe")};
    std::ifstream command_line("/proc/self/cmdline");
    // The first word is the program's name, which the resolved path replaces. The rest are split
    // at their zero bytes, so empty arguments survive.
    std::getline(command_line, ignored, '\0');
    for (std::string word; std::getline(command_line, word, '\0');) words.push_back(word);
    command_line.close();
    // The extra element stays null, as execvp needs to find the end of the list.
    std::vector<char*> arguments(words.size() + 1);
    for (size_t i = 0; i < words.size(); ++i) arguments[i] = words[i].data();

    if (before_restart) before_restart();
    // An exec discards unflushed stdio buffers and runs no destructors, so output and cleanup have
    // to be dealt with before it.
    std::fflush(nullptr);
    execvp(arguments[0], arguments.data());
}

// Without IPv6 addresses the cable is silent until somebody uses it.
std::string SetUpCommands(const std::string& adapter, const std::string& address) {
    return "link set lo up\nlink set " + adapter + " addrgenmode none\naddress add " + address + "/24 dev " +
           adapter + "\nlink set " + adapter + " up\n";
}

}  // namespace

bool EnterPrivateNetwork(const std::function<void()>& before_restart) {
    if (unshare(CLONE_NEWNET) != 0) {
        RestartInUserNamespace(before_restart);
        return false;
    }
    host_side = OpenOwnNamespace();
    OnThreadOfItsOwn([] {
        if (unshare(CLONE_NEWNET) != 0)
            throw std::runtime_error("cannot make the devices' network namespace");
        // This must precede RunIp, which accepts the thread only once its namespace is recorded.
        device_side = OpenOwnNamespace();
        // The process ID stands for the main thread's namespace, so the peer lands on the host's
        // side only if the main thread made the call.
        RunIp(std::string("link add name ") + kDeviceAdapter + " type veth peer name " + kHostAdapter +
              " netns " + std::to_string(getpid()) + "\n" + SetUpCommands(kDeviceAdapter, "192.0.2.2"));
    });
    RunIp(SetUpCommands(kHostAdapter, "192.0.2.1"));
    // The end that came up first sends nothing until the kernel has noticed its carrier.
    OnDeviceSide([] {
        const bool carries = PollUntil(30s, 5ms, [] {
            std::string state;
            return Succeeds({"ip", "link", "show", kDeviceAdapter}, state) &&
                   state.find("state UP") != std::string::npos;
        });
        if (!carries) throw std::runtime_error("the veth pair has no carrier");
    });
    return true;
}

void OnDeviceSide(const std::function<void()>& task) {
    RequirePrivateNetwork();
    OnThreadOfItsOwn([&] {
        // setns moves only the calling thread, so the throwaway thread changes sides and the
        // caller stays where it was.
        if (setns(device_side.Get(), CLONE_NEWNET) != 0)
            throw std::runtime_error("cannot reach the devices' side");
        task();
    });
}

os::IpAddressRow AdapterAddress(const std::string& name) {
    RequirePrivateNetwork();
    const os::NetworkLibraries libraries;
    // A failed listing counts as an empty one and ends in the exception below.
    for (const auto& adapter : os::ListNetworkAdapters().value_or(std::vector<os::NetworkAdapter>{})) {
        if (adapter.name == name && !adapter.addresses.empty()) return adapter.addresses.front();
    }
    throw std::runtime_error("there is no adapter " + name);
}

void RunIp(const std::string& commands) {
    RequirePrivateNetwork();
    std::string output;
    // Without its force option, ip stops at the first command that fails, and the ones before it
    // stay in effect.
    if (!Succeeds({"ip", "-batch", "-"}, output, commands)) throw std::runtime_error("ip failed: " + output);
}

}  // namespace vyrdax::sim
