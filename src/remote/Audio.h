#pragma once

#include <cstdint>

struct Works;

// Opening a sound device is tried this many times, this far apart.
constexpr int kOpenAttempts = 100;
constexpr int kOpenPauseMs = 100;
// The USB sound device is looked for this often while waiting: the query runs a command, far
// too costly to run every millisecond.
constexpr int kCheckEveryMs = 2000;

// Remote audio: each unit captures from AudioIn and sends every packet of audioFrames stereo
// frames to the peer, and plays what the peer sends on AudioOut.

// The capture thread: opens and configures AudioIn, then reads one packet at a time and sends
// it, until EnableRead leaves "1", the USB sound device goes or the unit stops.
void th_leggi(Works& works);
// The playback thread: opens and configures AudioOut for every remote connection and closes it
// when the peer leaves; the receiving thread writes the samples.
void th_scrivi(Works& works);
// The error ends of the two threads: fault 9 or 10, the device closed, the flag cleared.
void ExitAUDIOread(Works& works);
void ExitAUDIOwrite(Works& works);

// Frame k of a mono block of frames samples becomes sample k in both channels; the block has
// room for frames stereo frames.
void WidenMonoToStereo(int16_t* block, int frames);
// One packet (audioFrames stereo frames, 16-bit little-endian) to the peer as an audio message,
// Opus-encoded when compression is on.
void sendWebSockAudioFrame(Works& works, const int16_t* block);
// The same for a block of the given number of frames.
void sendAudioPacket(Works& works, const int16_t* block, int frames);

// Playback steps 2 to 5 of one connection: AudioOut opened and configured, playBuf made and
// playReady set. False when a step failed (the thread's error end has run).
bool OpenPlaybackDevice(Works& works);
// The receiving thread's handling of an audio message's payload.
bool PlayAudioFrame(Works& works, bool server, const uint8_t* payload, int length);
