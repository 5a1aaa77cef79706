#pragma once

// The playback queue's growth since tracking began, from the device's free space: free is the
// last measurement, free1 the first positive one and minfree the smallest since the last reset.
struct AudioLatency {
    long free = 0;
    long free1 = 0;
    long minfree = 0;
};

// At most this many frames (100 ms) may queue up before the device is reset.
constexpr long kMaxQueuedFrames = 4800;

// Takes one measurement; true when the packet may be written, false when the queue has grown
// past the limit: the caller resets the device, drops the packet and calls AudioLatencyReset.
bool AudioLatencyAllows(AudioLatency& latency, long measuredFree);
void AudioLatencyReset(AudioLatency& latency);
