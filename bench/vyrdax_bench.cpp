// vyrdax-bench: measures the library against bare loops that move the same bytes; see README.md.
//
// Started plainly it is the simulator, which starts itself again as the host, with `--host DESCRIPTOR`.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "bench/host_side.h"
#include "bench/simulator_side.h"

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "--host") == 0) {
            return vyrdax::bench::RunHostSide(std::atoi(argv[2]));
        }
        if (argc == 1) return vyrdax::bench::RunSimulatorSide("/proc/self/exe");
        std::fprintf(stderr, "usage: vyrdax-bench\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vyrdax-bench: %s\n", error.what());
        return 1;
    }
}
