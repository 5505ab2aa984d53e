// The benchmark's simulator process: a fleet of simulated devices behind the stand-in device service, the
// bare peers of the floor, and the host process that it starts and obeys.
#pragma once

namespace vyrdax::bench {

inline constexpr int kFleetSize = 16;

// Starts `program --host DESCRIPTOR` and serves it; returns its exit status.
int RunSimulatorSide(const char* program);

}  // namespace vyrdax::bench
