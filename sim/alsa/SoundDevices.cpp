/*
 * Describes simulated sound devices in a private ALSA configuration and afterwards measures what
 * they logged and played. UseSoundDevices() comes first, since the devices exist for ALSA once it
 * reads that file. The readers take just a path and give an empty or zero result when the file
 * can't be opened.
 */
#include "sim/alsa/SoundDevices.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

std::string SoundConfigText(const std::vector<SoundDevice>& devices) {
    std::ostringstream out;
    out << "pcm_type.zibsound { lib \"" << ZIB_SOUND_MODULE << "\" }\n";
    for (const SoundDevice& d : devices) {
        // "hw" is redefined whole, with the card argument that names such as "hw:1" carry.
        if (d.name == "hw") {
            out << "pcm.!hw {\n  @args [ CARD ]\n  @args.CARD { type string default \"1\" }\n";
        } else {
            out << "pcm.!" << d.name << " {\n";
        }
        out << "  type zibsound\n"
            << "  tone_hz " << d.toneHz << "\n  amplitude " << d.amplitude << "\n"
            << "  burst_ms " << d.burstMs << "\n  every_ms " << d.everyMs << "\n"
            << "  period_bytes_min " << d.periodBytesMin << "\n"
            << "  period_bytes_max " << d.periodBytesMax << "\n"
            << "  buffer_bytes_max " << d.bufferBytesMax << "\n"
            << "  raw_max_bytes " << d.rawMaxBytes << "\n";
        // A field left out keeps the plugin's null default, and the plugin then opens no file for
        // it.
        if (!d.captureLog.empty()) out << "  capture_log \"" << d.captureLog << "\"\n";
        if (!d.playbackLog.empty()) out << "  playback_log \"" << d.playbackLog << "\"\n";
        if (!d.playbackRaw.empty()) out << "  playback_raw \"" << d.playbackRaw << "\"\n";
        out << "}\n";
    }
    return out.str();
}

// The inner block closes the file, and so flushes it, before ALSA is pointed at it.
bool UseSoundDevices(const std::string& path, const std::vector<SoundDevice>& devices) {
    {
        std::ofstream file(path, std::ios::trunc);
        file << SoundConfigText(devices);
        if (!file) return false;
    }
    return ::setenv("ALSA_CONFIG_PATH", path.c_str(), 1) == 0;
}

std::vector<int64_t> ReadSoundOnsets(const std::string& logPath) {
    std::vector<int64_t> onsets;
    std::ifstream file(logPath);
    std::string word;
    long long ns = 0;
    // Reading ends at the first entry that isn't a word followed by a number.
    while (file >> word >> ns) {
        if (word == "onset") onsets.push_back(ns);
    }
    return onsets;
}

int CountSoundEvents(const std::string& logPath, const std::string& event) {
    std::ifstream file(logPath);
    std::string word;
    long long ns = 0;
    int n = 0;
    while (file >> word >> ns)
        n += word == event;
    return n;
}

std::vector<int16_t> ReadPlayedSamples(const std::string& rawPath) {
    std::ifstream file(rawPath, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t sample = 0;
    // A last odd byte fails the read and is dropped.
    while (file.read(reinterpret_cast<char*>(&sample), sizeof sample))
        samples.push_back(sample);
    return samples;
}

double ToneShare(const std::vector<int16_t>& stereo, double hz, double rate) {
    const size_t n = stereo.size() / 2;
    if (n == 0) return 0;
    const double w = 2 * std::numbers::pi * hz / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = stereo[2 * i];
        energy += x * x;
        // The Goertzel step: a resonator tuned to hz, whose last two states are enough to give the
        // power at that frequency.
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Silence has no energy to share out, and the division below would be by zero.
    if (energy <= 0) return 0;
    // With A = 1000 and n = 480 at 1000 Hz and rate 48000, power is 240000^2 = 5.76e10 and energy
    // 2.4e8; 2.4e8 * 480 / 2 is 5.76e10 too, so the share is 1.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A pure tone of amplitude A over n samples: power = (A n / 2)^2, energy = A^2 n / 2.
    return power / (energy * static_cast<double>(n) / 2);
}
