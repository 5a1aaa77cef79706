#pragma once

#include <cstdint>

struct Works;

// Seams of the remote link towards the audio playback, which the audio subsystem fills: an
// audio message's payload (one Opus packet or raw PCM) is handed on here. Empty: dropped.
struct RemoteCalls {
    void (*playAudioFrame)(Works&, const uint8_t* payload, int length) = nullptr;
};
