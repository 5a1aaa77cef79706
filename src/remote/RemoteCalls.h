#pragma once

#include <cstdint>

struct Works;

// Seams of the remote link towards the audio playback, which the audio subsystem fills: an
// audio message's payload (one Opus packet or raw PCM) is handed on here, with the side that
// received it. Empty: dropped. False: the connection is to be dropped (client only).
struct RemoteCalls {
    bool (*playAudioFrame)(Works&, bool server, const uint8_t* payload, int length) = nullptr;
};
