#pragma once

#include <atomic>

struct Works;

// Length of the loading countdown in seconds, and whether it shall run.
extern std::atomic<int> waitZIB;
extern std::atomic<int> startInitThread;

// The loading countdown shown on the start picture, one step a second.
void LoadThread(Works& works);
// Removes the marker file /opt/good once the station has run for 30 s.
void AggFWThread(Works& works);
