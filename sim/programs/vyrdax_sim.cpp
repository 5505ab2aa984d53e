// vyrdax-sim: runs a host program against simulated devices.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/text/number_parsing.h"
#include "sim/environment.h"
#include "sim/network/private_network.h"
#include "sim/quarrin/zolv_boards.h"
#include "sim/service/device_service.h"
#include "sim/simulator.h"
#include "sim/topics/load.h"
#include "sim/topics/versions.h"
#include "transports/quarrin/fpga_library.h"

namespace vyrdax::sim {
namespace {

// As env(1) and the shells use them.
constexpr int kExitUsage = 2;
constexpr int kExitOwnFailure = 125;
constexpr int kExitCannotRun = 126;
constexpr int kExitNotFound = 127;
constexpr int kExitSignalBase = 128;

// So that a host sees both kinds of frame that the bus carries.
constexpr uint32_t kLoadCanFdEvery = 4;

// What every chip runs with --outdated: older than any image of the development bundle, so an open updates
// it.
constexpr uint32_t kOutdatedVersion = 0x0102;

struct Arguments {
    std::vector<std::string> models;
    std::string link = DeviceOptions().link;
    uint32_t frames_per_second = 0;
    bool outdated = false;
    bool help = false;
    char** command = nullptr;
};

// An argument that is no option of ours: the usage goes to standard error, as with any such program.
struct UnknownOption : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

void PrintUsage(std::FILE* stream) {
    std::fprintf(
        stream,
        "usage: vyrdax-sim [--device MODEL]... [--link LINK] [--load FRAMES_PER_SECOND] [--outdated]\n"
        "                  -- COMMAND [ARG]...\n"
        "Runs COMMAND against simulated devices (by default one that has the link).\n"
        "The device service lists at most %zu devices; one more gives status 125.\n"
        "With --load each device whose model has HS CAN receives that many frames a second on it, every\n"
        "fourth a CAN FD frame; a model without HS CAN receives none.\n"
        "With --outdated every chip of every device runs version 1.2, behind the bundle, so an open updates\n"
        "it.\n"
        "A CAN node model (ZebIO2Tessel, DaxECU12) is put on HS CAN, where every device reaches it.\n"
        "\n"
        "Exits with the status of COMMAND, or 128 + N when signal N ends it; 127 when COMMAND cannot be\n"
        "found, 126 when it cannot be run, 2 for an option that it does not know, and 125 for any other\n"
        "failure of its own.\n",
        DeviceService::kMaxDevices);
    std::fprintf(stream, "\nLinks:");
    for (const LinkKind& kind : LinkKinds()) std::fprintf(stream, " %s", std::string(kind.name).c_str());
    std::fprintf(stream, "\nModels:");
    for (const SerialBlock& block : SerialBlocks()) {
        if (CreateDevicePort({ToCode(block.type)}))
            std::fprintf(stream, " %s", std::string(block.name).c_str());
    }
    std::fprintf(stream, "\n");
}

uint32_t ParseRate(const std::string& text) {
    if (!IsIntegerText(text) || text[0] == '-' || !IsNumber(text)) {
        throw std::invalid_argument("--load takes a number, not " + text);
    }
    return StringToUInt32(text);
}

Arguments ParseArguments(char** next) {
    Arguments arguments;
    while (*next && !arguments.command) {
        const std::string option = *next++;
        const auto value = [&] {
            if (!*next) throw std::invalid_argument(option + " needs a value");
            return std::string(*next++);
        };
        if (option == "--help") return {.help = true};
        if (option == "--") {
            arguments.command = next;
        } else if (option == "--device") {
            arguments.models.push_back(value());
        } else if (option == "--link") {
            arguments.link = value();
        } else if (option == "--load") {
            arguments.frames_per_second = ParseRate(value());
        } else if (option == "--outdated") {
            arguments.outdated = true;
        } else {
            throw UnknownOption("unknown option " + option);
        }
    }
    if (!arguments.command || !*arguments.command) throw std::invalid_argument("no command after --");
    if (arguments.models.empty()) arguments.models.emplace_back(LinkKindNamed(arguments.link).usual_model);
    return arguments;
}

// Takes over the signals that end a program, so that the command gets them and we still clean up.
// Make it before any thread starts, for they inherit its mask.
class Supervisor {
public:
    Supervisor() {
        std::signal(SIGCHLD, SIG_DFL);  // if our parent ignored it, the command's status would be lost
        sigemptyset(&awaited_);
        for (const int number : {SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&awaited_, number);
        pthread_sigmask(SIG_BLOCK, &awaited_, &inherited_);
    }

    int Run(char** command) const {
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setsigmask(&attributes, &inherited_);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        pid_t child = 0;
        const int error = posix_spawnp(&child, command[0], nullptr, &attributes, command, environ);
        posix_spawnattr_destroy(&attributes);
        if (error == 0) return WaitFor(child);
        std::fprintf(stderr, "vyrdax-sim: %s: %s\n", command[0], std::strerror(error));
        return error == ENOENT ? kExitNotFound : kExitCannotRun;
    }

private:
    int WaitFor(pid_t child) const {
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            siginfo_t caught{};
            const int number = sigwaitinfo(&awaited_, &caught);
            // What the terminal sends has reached the command already.
            if (number > 0 && number != SIGCHLD && caught.si_code != SI_KERNEL) kill(child, number);
        }
        return WIFSIGNALED(status) ? kExitSignalBase + WTERMSIG(status) : WEXITSTATUS(status);
    }

    sigset_t awaited_;
    sigset_t inherited_;
};

// The device already answers on its own threads: the topic stays locked while its chips change, which it
// would not be past the range's own expression.
void Outdate(Device& device) {
    const auto versions = device.Get<Versions>();
    for (ComponentVersion& chip : versions->chips) chip.version = kOutdatedVersion;
}

int Simulate(const Arguments& arguments) {
    if (LinkKindNamed(arguments.link).needs_private_network && !EnterPrivateNetwork()) {
        throw std::runtime_error("this link needs a network namespace, and the system allows none");
    }
    const Supervisor supervisor;
    const PrivateRoot root;
    Simulator simulator;
    uint32_t node_id = NodeOptions{}.can_id;
    for (const std::string& model : arguments.models) {
        const SerialBlock* block = FindSerialBlock(model);
        if (block && (block->type == DeviceType::ZebIO2Tessel || block->type == DeviceType::DaxECU12)) {
            Device& node = simulator.AddNode({.model = model, .can_id = node_id++});
            if (arguments.outdated) Outdate(node);
            continue;
        }
        Device& device = simulator.Add({.model = model, .link = arguments.link});
        if (arguments.outdated) Outdate(device);
        if (device.Type() == DeviceType::Tovel) {
            LoadStandIn(FpgaLibrary::kFileName);
            for (const Channel slot : {kSlotAChannel, kSlotBChannel})
                device.Get<ZolvBoards>()->FillSlot(slot);
        }
        if (arguments.frames_per_second != 0) {
            device.Get<Load>()->Start(
                {.frames_per_second = arguments.frames_per_second, .can_fd_every = kLoadCanFdEvery});
        }
    }
    return supervisor.Run(arguments.command);
}

}  // namespace
}  // namespace vyrdax::sim

int main(int argc, char** argv) {
    using namespace vyrdax::sim;
    try {
        const Arguments arguments = ParseArguments(argv + std::min(argc, 1));
        if (!arguments.help) return Simulate(arguments);
        PrintUsage(stdout);
        return 0;
    } catch (const UnknownOption& error) {
        std::fprintf(stderr, "vyrdax-sim: %s\n", error.what());
        PrintUsage(stderr);
        return kExitUsage;
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "vyrdax-sim: %s; see vyrdax-sim --help\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vyrdax-sim: %s\n", error.what());
    }
    return kExitOwnFailure;
}
