/*
 * Judges queue growth as the first free space minus the smallest: 9600 and then 4700 give 4900,
 * over 4800, so the packet is refused.
 */
#include "remote/AudioLatency.h"

bool AudioLatencyAllows(AudioLatency& latency, long measuredFree) {
    latency.free = measuredFree;
    // Zero and negative readings leave both marks as they were.
    if (measuredFree > 0) {
        if (latency.free1 == 0) {
            latency.free1 = measuredFree;
            latency.minfree = measuredFree;
        } else if (measuredFree < latency.minfree) {
            latency.minfree = measuredFree;
        }
    }
    return latency.free1 - latency.minfree <= kMaxQueuedFrames;
}

void AudioLatencyReset(AudioLatency& latency) {
    latency.minfree = latency.free1;
}
