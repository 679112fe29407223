#pragma once

// Registers net 70 of the simulated board (with its driver-host board) in
// this test's registry, for this process and the processes it starts.
constexpr int kSimulatedNet = 70;
void registerSimulatedNet();
