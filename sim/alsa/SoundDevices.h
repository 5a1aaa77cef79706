#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Timer-paced sound devices for tests and the simulator: the project's own ALSA I/O plugin,
// reached through a private ALSA configuration. Each device captures tone bursts and plays
// into files; its limits are those of a USB sound card unless a test narrows them.
struct SoundDevice {
    std::string name;  // the ALSA device name; "hw" takes every "hw:N" name
    double toneHz = 1000;
    double amplitude = 8000;
    int burstMs = 100;        // tone of each burst
    int everyMs = 500;        // from one burst onset to the next; 0 for a steady tone
    std::string captureLog;   // one "onset <ns>" line per captured burst
    std::string playbackLog;  // one "onset <ns>" line per sound onset played, and xruns
    std::string playbackRaw;  // every frame played, 16-bit stereo; empty: not kept
    long rawMaxBytes = 1L << 30;  // the raw file stops growing here
    long periodBytesMin = 192;
    long periodBytesMax = 65536;
    long bufferBytesMax = 1048576;
};

// The configuration text for the devices: the plugin's type and one device each.
std::string SoundConfigText(const std::vector<SoundDevice>& devices);
// Writes the configuration to path and points ALSA at it (ALSA_CONFIG_PATH, and nothing of the
// system's configuration). Call it before any thread opens a device.
bool UseSoundDevices(const std::string& path, const std::vector<SoundDevice>& devices);
// The times (monotonic, ns) of the onset lines of a device log.
std::vector<int64_t> ReadSoundOnsets(const std::string& logPath);
// Lines of the log that begin with word ("underrun", "overrun").
int CountSoundEvents(const std::string& logPath, const std::string& word);
// The frames a playback device played, read from its raw file.
std::vector<int16_t> ReadPlayedSamples(const std::string& rawPath);
// The share of a signal's power at one frequency (Goertzel over the left channel of interleaved
// stereo samples): near 1 for a pure tone at that frequency, near 0 for anything else.
double ToneShare(const std::vector<int16_t>& stereo, double hz, double rate = 48000);
