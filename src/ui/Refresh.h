#pragma once

#include <cstdint>

struct Works;

// Time between two lines of the temperature log, in ms of refresh passes.
constexpr double kLogTempIntervalMs = 5000;

// The refresh thread: paints every frame of the operating screen and runs the periodic work
// until works.running (or the setup's EnableTime) drops.
void timer(Works& works);

// Thread start: peak needles at rest and the plot grid laid out.
void RefreshStart(Works& works);

// One frame: failure picture, screen saver, frequency source and selection pass, the tuner's
// transceiver coordination, readers, labels, meters or plot, the remote status record, the
// frame shown and the pause. Returns the pass's elapsed time in ms, pause included.
int32_t RefreshPass(Works& works);

// The meters of views 1..3 into the draw picture, with their peak needles and texts.
void DrawMeters(Works& works);

// What runs on the pass's elapsed time: the link hold-off, the peak decay, the temperature log.
void RefreshTimers(Works& works, int32_t elapsedMs);
