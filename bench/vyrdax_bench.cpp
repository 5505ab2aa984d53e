// vyrdax-bench: measures the library against bare loops that move the same bytes; see README.md.
//
// Started plainly it is the simulator, which starts itself again as the host, with `--host DESCRIPTOR`; the
// host starts it as the openers of a crowd, with `--open RECORD`.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "bench/host_side.h"
#include "bench/simulator_side.h"

namespace {

constexpr const char* kUsage =
    "usage: vyrdax-bench\n"
    "Prints one line NAME VALUE for each speed figure, and on standard error what it was made of.\n";

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "--host") == 0) {
            return vyrdax::bench::RunHostSide(std::atoi(argv[2]));
        }
        if (argc == 3 && std::strcmp(argv[1], "--open") == 0) return vyrdax::bench::RunOpener(argv[2]);
        if (argc == 1) return vyrdax::bench::RunSimulatorSide("/proc/self/exe");
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "vyrdax-bench: unknown option %s\n%s", argv[1], kUsage);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vyrdax-bench: %s\n", error.what());
        return 1;
    }
}
