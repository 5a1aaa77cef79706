/*
 * Runs two audio units in one process as a remote pair on a loopback port and checks the sound
 * that crosses between them. Each unit's device captures bursts of its own tone, the link carries
 * them, and the other unit's device plays them. The devices log the onsets of capture and playback
 * and keep the played samples. Once the threads have stopped, those files give the purity of the
 * tone and the delay from capture to playback in each direction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "faults/Faults.h"
#include "remote/Audio.h"
#include "remote/AudioBench.h"
#include "remote/Link.h"
#include "remote/LoopbackPeer.h"
#include "support/BenchThreads.h"

namespace {

constexpr const char* kAudioPhrase = "orvelitanu";
constexpr int kPacketMs = 10;

// Mode '1' makes the unit the server and '2' the client; both get the same port and phrase, so
// that the login succeeds. A compress of 0 means raw PCM, above 0 Opus. It must run before
// startThreads, whose threads work from these settings.
void remoteUnit(AudioUnit& unit, char mode, int port, int compress) {
    Works& works = unit.works();
    works.setup->set(setup_pos::WebSocket, mode);
    works.TcpPort = static_cast<uint16_t>(port);
    works.serverHost.set("127.0.0.1");
    works.wsPassPhrase.set(kAudioPhrase);
    works.setup->set(setup_pos::EnableRead, '1');
    works.setup->set(setup_pos::EnableWrite, '1');
    unit.compress(compress);
}

// Three threads a unit: its end of the link, the reading of sound and the writing of sound. They
// hold the unit's Works by reference, so the unit has to outlive them.
void startThreads(AudioUnit& unit, bool server) {
    Works& works = unit.works();
    BenchThreads& threads = unit.station.threads();
    if (server) {
        threads.start([&works] { Wsocket(works); });
    } else {
        threads.start([&works] { Wclient(works); });
    }
    threads.start([&works] { th_leggi(works); });
    threads.start([&works] { th_scrivi(works); });
}

// The median share of the tone in the loud 10 ms blocks of what a device played.
double medianToneShare(const std::vector<int16_t>& played, double hz) {
    // 480 stereo frames, 960 interleaved samples; a shorter rest at the end of the recording is
    // left out.
    constexpr size_t kBlock = 480 * 2;
    std::vector<double> shares;
    for (size_t at = 0; at + kBlock <= played.size(); at += kBlock) {
        const std::vector<int16_t> block(played.begin() + static_cast<long>(at),
                                         played.begin() + static_cast<long>(at + kBlock));
        double energy = 0;
        // Steps over one channel only. The sum divided by 480 is the mean square, so a block
        // counts as loud above an RMS of 1000, which a sine reaches at an amplitude of about 1414.
        // The silence between bursts stays out of the median.
        for (size_t i = 0; i < block.size(); i += 2)
            energy += static_cast<double>(block[i]) * block[i];
        if (energy / 480 > 1000.0 * 1000.0) shares.push_back(ToneShare(block, hz));
    }
    // With no loud block the share is 0, so silence fails the test's demand for more than 0.8.
    if (shares.empty()) return 0;
    // Only the middle element needs its sorted place; of four shares it is the third smallest.
    std::nth_element(shares.begin(), shares.begin() + static_cast<long>(shares.size() / 2),
                     shares.end());
    return shares[shares.size() / 2];
}

// Stays all zero when no onset matches, and the test's lower bound on the mean then fails too.
struct Delays {
    int matched = 0;
    double meanMs = 0, minMs = 0, maxMs = 0;
};

// Each played onset against the last captured onset before it; bursts are 500 ms apart, so a
// gap of more than 400 ms matches nothing.
Delays onsetDelays(const std::vector<int64_t>& captured, const std::vector<int64_t>& played) {
    Delays d;
    double sum = 0;
    for (int64_t p : played) {
        // Finds the first capture later than p, so the one before it is the latest at or before p;
        // the captures must be in ascending order. With captures at 0, 500 and 1000 ms, a playback
        // at 540 ms matches 500 and gives 40 ms. A playback before the first capture has no
        // partner and is skipped.
        const auto after = std::upper_bound(captured.begin(), captured.end(), p);
        if (after == captured.begin()) continue;
        const double ms = static_cast<double>(p - *(after - 1)) / 1e6;
        if (ms > 400) continue;
        // The first match sets the minimum, which would otherwise stay at its initial 0.
        d.minMs = d.matched == 0 ? ms : std::min(d.minMs, ms);
        d.maxMs = std::max(d.maxMs, ms);
        sum += ms;
        ++d.matched;
    }
    if (d.matched > 0) d.meanMs = sum / d.matched;
    return d;
}

}  // namespace

class RemoteAudio : public ::testing::TestWithParam<int> {};

// A tone captured at each end is played at the other: the server's 1 kHz bursts at the client,
// the client's 1.5 kHz bursts at the server, on raw PCM and on Opus.
TEST_P(RemoteAudio, ToneBurstsTravelBothWays) {
    const int compress = GetParam();
    const int port = FreeLoopbackPort();
    AudioUnit server("zibsrv", 1000);
    AudioUnit client("zibcli", 1500);
    remoteUnit(server, '1', port, compress);
    remoteUnit(client, '2', port, compress);
    ASSERT_TRUE(UseUnitsSound({&server, &client}));
    startThreads(server, true);
    startThreads(client, false);

    // Twelve bursts 500 ms apart take at least 5.5 s; the limit of 40 s leaves room for the login
    // and a slow machine.
    constexpr size_t kOnsets = 12;
    ASSERT_TRUE(waitFor(
        [&] {
            return ReadSoundOnsets(server.device.playbackLog).size() >= kOnsets &&
                   ReadSoundOnsets(client.device.playbackLog).size() >= kOnsets;
        },
        40000));
    // Both units stop before the evaluation, so the logs and the samples are read after the last
    // write of these threads.
    server.station.threads().stop();
    client.station.threads().stop();

    struct Direction {
        const char* name;
        AudioUnit& from;
        AudioUnit& to;
        double tone, otherTone;
    };
    // The tone belongs to the capturing unit. The other tone must be nearly absent, which shows
    // that a unit plays its peer's sound and not its own.
    const Direction directions[] = {
        {"server to client", server, client, 1000, 1500},
        {"client to server", client, server, 1500, 1000},
    };
    for (const Direction& d : directions) {
        SCOPED_TRACE(d.name);
        const std::vector<int16_t> played = ReadPlayedSamples(d.to.device.playbackRaw);
        EXPECT_GT(medianToneShare(played, d.tone), 0.8);
        EXPECT_LT(medianToneShare(played, d.otherTone), 0.1);
        const Delays delays = onsetDelays(ReadSoundOnsets(d.from.device.captureLog),
                                          ReadSoundOnsets(d.to.device.playbackLog));
        std::printf("%s, %s: %d onsets, capture to playback mean %.1f ms (min %.1f, max %.1f)\n",
                    d.name, compress > 0 ? "Opus" : "raw PCM", delays.matched, delays.meanMs,
                    delays.minMs, delays.maxMs);
        // A bound, not a measurement: one packet, the device periods and a queue far below
        // the 100 ms the latency control allows, on a shared machine.
        EXPECT_GE(delays.matched, static_cast<int>(kOnsets) - 4);
        // Half a packet is 5 ms; a smaller mean would point to onsets paired wrongly.
        EXPECT_GT(delays.meanMs, kPacketMs / 2.0);
        EXPECT_LT(delays.meanMs, 150.0);
    }
    // The sum is 0 only when neither the read fault nor the write fault is present.
    EXPECT_EQ(
        ExistError(server.works(), kFaultAudioRead) + ExistError(server.works(), kFaultAudioWrite),
        0);
    EXPECT_EQ(
        ExistError(client.works(), kFaultAudioRead) + ExistError(client.works(), kFaultAudioWrite),
        0);
}

// The parameter is the compress value. The lambda gives the two cases readable names in place of
// their index.
INSTANTIATE_TEST_SUITE_P(RawAndOpus, RemoteAudio, ::testing::Values(0, 64000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param > 0 ? std::string("Opus") : std::string("RawPcm");
                         });
