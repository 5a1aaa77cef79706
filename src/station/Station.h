#pragma once

#include <functional>

#include "core/Version.h"

struct Platform;
struct Works;

// Told of the running station's record once start-up is done, and again with nullptr before
// the shutdown begins (the simulator's scripted panel acts on the record in between).
using StationObserver = std::function<void(Works*)>;

// Runs the whole station on a platform: start-up, the wait for the run flag to drop, and the
// orderly shutdown. Returns the process status, 0.
int RunStation(Platform& platform, const StationObserver& observer = {});

// The start-up steps and the shutdown, for tests that drive a record of their own.
void StartStation(Works& works);
void WaitWhileRunning(Works& works);
void StopStation(Works& works);
