/*
 * Checks the audio packet path without a sound device: widening mono to stereo, the rule that
 * limits queued audio, and the frames sent to a peer as raw PCM or Opus. For sending, Connected
 * makes a socket pair with a LinkWriter on the station's end; sendWebSockAudioFrame hands over a
 * block and sentFrame reads the bytes that come out at the other end. Coders have to be created
 * before a block can go as Opus.
 */
#include <gtest/gtest.h>
#include <opus.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/UniqueFd.h"
#include "remote/Audio.h"
#include "remote/AudioBench.h"
#include "remote/AudioLatency.h"
#include "remote/LinkWriter.h"

// The widening is done in place, with the mono samples in the first half of the block. Working
// from the front would destroy input: writing frame 0 of {10, 20, 30} as 10, 10 overwrites the 20
// before it is read.
TEST(AudioWidening, EveryMonoSampleFillsBothChannelsOfItsFrame) {
    struct Case {
        std::vector<int16_t> mono;
        std::vector<int16_t> stereo;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 10, 20, 20, 30, 30}},
        {{-7}, {-7, -7}},
        {{1, -2, 3, -4}, {1, 1, -2, -2, 3, 3, -4, -4}},
    };
    for (const Case& c : cases) {
        // The fill of 99 makes a sample that was not written show up in the comparison.
        std::vector<int16_t> block(c.mono.size() * 2, 99);
        std::copy(c.mono.begin(), c.mono.end(), block.begin());
        WidenMonoToStereo(block.data(), static_cast<int>(c.mono.size()));
        EXPECT_EQ(block, c.stereo);
    }
}

// Queued frames are free1 less minfree. A refusal leaves the low minfree in place, as minfreeAfter
// shows; putting it back to free1 is a separate call, AudioLatencyReset, tested after the loop.
TEST(AudioLatency, ResetsOnceMoreThan4800FramesHaveQueuedSinceTrackingBegan) {
    struct Case {
        long free1, minfree, measured;
        bool writes;
        long minfreeAfter;
    };
    const Case cases[] = {
        {0, 0, 16384, true, 16384},           // the first measurement starts the tracking
        {0, 0, 0, true, 0},                   // a measurement of 0 is no start
        {16384, 11000, 12000, false, 11000},  // 5384 frames have queued: reset
        {16384, 11584, 12000, true, 11584},   // 4800 frames: still written
        {16384, 11584, 11583, false, 11583},  // the new smallest makes 4801
        {16384, 16384, -32, true, 16384},     // an error measurement changes nothing
    };
    for (const Case& c : cases) {
        // The fields are the latest measurement, the first one and the smallest one since, in that
        // order.
        AudioLatency latency{0, c.free1, c.minfree};
        EXPECT_EQ(AudioLatencyAllows(latency, c.measured), c.writes) << c.measured;
        EXPECT_EQ(latency.minfree, c.minfreeAfter);
        // The latest measurement is stored even when it is an error such as -32, while free1 and
        // minfree take no error value.
        EXPECT_EQ(latency.free, c.measured);
        if (c.free1 == 0 && c.measured > 0) {
            EXPECT_EQ(latency.free1, c.measured);
        }
    }
    AudioLatency full{0, 16384, 11000};
    AudioLatencyReset(full);
    EXPECT_EQ(full.minfree, 16384);
}

namespace {

// The frame the sender handed to the link, as the connection's writer put it on the other
// end; empty when none came within timeoutMs.
std::vector<uint8_t> sentFrame(Works& works, int peer, int timeoutMs = 5000) {
    (void)works;
    // Waits for the first bytes and then takes what is there in one read. A stream socket keeps no
    // borders between messages, so each test reads one frame before it sends the next.
    pollfd wait{peer, POLLIN, 0};
    if (::poll(&wait, 1, timeoutMs) <= 0) return {};
    std::vector<uint8_t> bytes(8192);
    const ssize_t n = ::recv(peer, bytes.data(), bytes.size(), MSG_DONTWAIT);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// Reads the most significant byte first: 0x07 0x86 gives 7 * 256 + 134 = 1926, the length sent for
// a payload of 1920 bytes.
uint32_t packetField(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

// Has to be declared after the station, so that it is destroyed while works still exists.
// wsConnected is set last, once the socket and the writer are ready to take a frame.
struct Connected {
    explicit Connected(Works& works) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        mine.reset(fds[0]);
        peer.reset(fds[1]);
        works.wsFD = mine.get();
        writer = std::make_unique<LinkWriter>(works, mine.get());
        works.wsConnected = 1;
    }
    UniqueFd mine, peer;
    std::unique_ptr<LinkWriter> writer;  // goes first, before the socket closes
};

}  // namespace

TEST(AudioSend, RawPacketsCarryFourBytesAFrame) {
    struct Case {
        int multiplier;
        size_t payload;
    };
    for (const Case c : {Case{1, 960}, Case{2, 1920}}) {
        TestStation station;
        Works& works = station.works();
        works.AudioCompress = 0;
        works.audioFrames = 240 * c.multiplier;
        Connected link(works);
        std::vector<int16_t> block(c.payload / 2);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<int16_t>(i * 3 - 500);
        sendWebSockAudioFrame(works, block.data());
        const std::vector<uint8_t> frame = sentFrame(works, link.peer.get());
        // Ten bytes precede the samples: two of WebSocket header, a two-byte length, 'S' and 'O',
        // and a four-byte payload length. The first length also counts the six bytes from 'S' on,
        // hence payload + 6.
        ASSERT_EQ(frame.size(), c.payload + 10) << c.multiplier;
        // 0x82 is a complete binary WebSocket message; 126 announces a 16-bit length, needed for
        // content above 125 bytes.
        EXPECT_EQ(frame[0], 0x82);
        EXPECT_EQ(frame[1], 126);
        EXPECT_EQ(packetField(&frame[2], 2), c.payload + 6);
        EXPECT_EQ(frame[4], 'S');
        EXPECT_EQ(frame[5], 'O');
        EXPECT_EQ(packetField(&frame[6], 4), c.payload);
        // Unlike the length fields, the samples go out just as they lie in memory.
        EXPECT_EQ(std::memcmp(&frame[10], block.data(), c.payload), 0);
    }
}

TEST(AudioSend, NothingGoesWhileNoPeerIsLoggedIn) {
    TestStation station;
    Works& works = station.works();
    Connected link(works);
    // Only the flag is cleared; socket and writer still work, so an empty far end shows that the
    // sender itself held the block back.
    works.wsConnected = 0;
    std::vector<int16_t> block(static_cast<size_t>(works.audioFrames) * 2, 100);
    sendWebSockAudioFrame(works, block.data());
    EXPECT_TRUE(works.wsSendQueue.idle());
    EXPECT_TRUE(sentFrame(works, link.peer.get(), 200).empty());
}

// Opus takes only some frame sizes; with another the link carries raw PCM, as it does when the
// coders cannot be made, rather than failing every packet.
TEST(AudioSend, AMultiplierOpusCannotTakeSendsRawPcm) {
    // At 48 kHz these are packets of 720, 1200 and 2880 frames, or 15, 25 and 60 ms, and of these
    // Opus takes only 60 ms.
    for (const int multiplier : {3, 5, 12}) {
        TestStation station;
        Works& works = station.works();
        works.audioFrames = multiplier * 240;
        works.AudioCompress = 64000;
        CreateOpusCoders(works);
        const bool opus = multiplier == 12;
        EXPECT_EQ(works.opusEnc != nullptr, opus) << multiplier;
        // The setting itself falls to 0, the value for raw PCM, so later packets are not meant for
        // an encoder that does not exist.
        EXPECT_EQ(works.AudioCompress, opus ? 64000 : 0) << multiplier;
        if (!opus) {
            EXPECT_TRUE(station.log().hasSystem(
                kLogError, "no encoder for packets of " + std::to_string(multiplier * 240) +
                               " frames: the audio goes as raw PCM"));
        }
        DestroyOpusCoders(works);
    }
}

TEST(AudioSend, OpusPacketsDecodeToTheCapturedTone) {
    TestStation station;
    Works& works = station.works();
    works.AudioCompress = 64000;
    CreateOpusCoders(works);
    ASSERT_NE(works.opusEnc, nullptr);
    Connected link(works);
    const int frames = works.audioFrames;
    std::vector<int16_t> decoded;
    // A few packets: Opus needs a little time to settle on a tone.
    for (int packet = 0; packet < 10; ++packet) {
        std::vector<int16_t> block(static_cast<size_t>(frames) * 2);
        for (int k = 0; k < frames; ++k) {
            // Time runs on from packet to packet, so the sine has no jump at a packet's border
            // that would add other frequencies.
            const double t = (packet * frames + k) / 48000.0;
            block[2 * k] = block[2 * k + 1] =
                static_cast<int16_t>(8000 * std::sin(2 * M_PI * 1000 * t));
        }
        sendWebSockAudioFrame(works, block.data());
        const std::vector<uint8_t> frame = sentFrame(works, link.peer.get());
        ASSERT_GE(frame.size(), 11u);
        const uint32_t length = packetField(&frame[6], 4);
        ASSERT_EQ(frame.size(), length + 10);
        EXPECT_LE(length, static_cast<uint32_t>(frames) * 4);
        std::vector<opus_int16> pcm(static_cast<size_t>(frames) * 2);
        ASSERT_EQ(opus_decode(works.opusDec, &frame[10], static_cast<opus_int32>(length),
                              pcm.data(), frames, 0),
                  frames);
        // The first five packets still have to be decoded, because the decoder carries its state
        // from one to the next; they are only left out of the measurement.
        if (packet >= 5) decoded.insert(decoded.end(), pcm.begin(), pcm.end());
    }
    EXPECT_GT(ToneShare(decoded, 1000), 0.9);
    // The counter-check: a measure that found a large share at any frequency would fail here.
    EXPECT_LT(ToneShare(decoded, 1500), 0.05);
    DestroyOpusCoders(works);
}
