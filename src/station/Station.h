#pragma once

#include "core/Version.h"

struct Platform;
struct Works;

// Runs the whole station on a platform: start-up, the wait for the run flag to drop, and the
// orderly shutdown. Returns the process status, 0. afterStart, when given, runs once the
// start-up steps are done (the simulator's stand-in for what an operator does then).
int RunStation(Platform& platform, void (*afterStart)(Works&) = nullptr);

// The start-up steps and the shutdown, for tests that drive a record of their own.
void StartStation(Works& works);
void WaitWhileRunning(Works& works);
void StopStation(Works& works);
