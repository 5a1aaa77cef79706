// The CPU share of the audio coders per stream: ten seconds of 10 ms packets (480 stereo frames,
// a voice-band tone with a little noise) encoded and decoded as the audio threads do, timed on
// the thread's CPU clock. Prints each share of one core.
#include <opus.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <random>
#include <vector>

namespace {

// CPU time used so far by the calling thread alone, so time spent waiting or in other threads does
// not count. The start point has no meaning of its own; only the difference of two calls on the
// same thread does.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    const int bitRate = argc > 1 ? std::atoi(argv[1]) : 64000;
    constexpr int kFrames = 480, kPackets = 1000, kRate = 48000;
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(kRate, 2, OPUS_APPLICATION_AUDIO, &error);
    OpusDecoder* decoder = opus_decoder_create(kRate, 2, &error);
    if (encoder == nullptr || decoder == nullptr) return 1;
    opus_encoder_ctl(encoder, OPUS_SET_BITRATE(bitRate));

    // The fixed seed makes every run with the same standard library code the same samples, so that
    // runs at different bit rates can be compared.
    std::mt19937 noise(7);
    std::normal_distribution<double> hiss(0, 300);
    std::vector<std::vector<opus_int16>> packets(kPackets, std::vector<opus_int16>(kFrames * 2));
    for (int p = 0; p < kPackets; ++p) {
        for (int k = 0; k < kFrames; ++k) {
            // The sample index runs on across packets, up to 479,999, so the tone has no jump at a
            // packet's edge: 700 Hz makes exactly 7 periods in 480 frames.
            const double t = static_cast<double>(p * kFrames + k) / kRate;
            const double v = 6000 * std::sin(2 * std::numbers::pi * 700 * t) + hiss(noise);
            // Both channels carry the same sample. The tone peaks at 6000 and the noise has a
            // deviation of 300, which leaves the sum far inside the 16-bit range.
            packets[p][2 * k] = packets[p][2 * k + 1] = static_cast<opus_int16>(std::lround(v));
        }
    }
    // Every coded packet is kept, so that decoding can be timed in a loop of its own. 480 * 4 =
    // 1920 bytes is the size of the raw packet.
    std::vector<std::vector<unsigned char>> coded(kPackets,
                                                  std::vector<unsigned char>(kFrames * 4));
    std::vector<int> sizes(kPackets);
    long bytes = 0;
    const double encodeStart = threadSeconds();
    for (int p = 0; p < kPackets; ++p) {
        // The frame count is per channel, not the 960 samples of the buffer. The result is the
        // packet's length in bytes, or a negative error code.
        sizes[p] = opus_encode(encoder, packets[p].data(), kFrames, coded[p].data(), kFrames * 4);
        if (sizes[p] < 0) return 1;
        bytes += sizes[p];
    }
    const double encodeCpu = threadSeconds() - encodeStart;
    std::vector<opus_int16> out(kFrames * 2);
    const double decodeStart = threadSeconds();
    for (int p = 0; p < kPackets; ++p) {
        // The decoder carries state from packet to packet, so the packets go in the order in which
        // they were encoded.
        if (opus_decode(decoder, coded[p].data(), sizes[p], out.data(), kFrames, 0) != kFrames)
            return 1;
    }
    const double decodeCpu = threadSeconds() - decodeStart;
    // 1000 * 480 / 48000 = 10 s; 0.05 s of CPU time would thus print as 0.50 %.
    const double audioSeconds = static_cast<double>(kPackets) * kFrames / kRate;
    std::printf("bit rate %d: mean packet %.1f bytes\n", bitRate,
                static_cast<double>(bytes) / kPackets);
    std::printf("encoder: %.3f s CPU for %.0f s of audio, %.2f %% of one core\n", encodeCpu,
                audioSeconds, 100 * encodeCpu / audioSeconds);
    std::printf("decoder: %.3f s CPU for %.0f s of audio, %.2f %% of one core\n", decodeCpu,
                audioSeconds, 100 * decodeCpu / audioSeconds);
    opus_encoder_destroy(encoder);
    opus_decoder_destroy(decoder);
    return 0;
}
