/*
 * Runs the audio capture and playback code against a simulated ALSA device and checks it from
 * outside: through the log, the device's capture and playback files, the setup switches and the
 * fault list. The packet tests open playback themselves and call PlayAudioFrame directly; the
 * thread tests run th_leggi and th_scrivi on the station and poll until the expected state
 * appears. A unit is built first, then ALSA is pointed at its device, and only then is a device
 * opened or a thread started. Sizes follow the unit's 480 frames a packet, which are 1920 bytes or
 * 960 samples of 16-bit stereo.
 */
#include <gtest/gtest.h>
#include <opus.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/Threads.h"
#include "faults/Faults.h"
#include "remote/Audio.h"
#include "remote/AudioBench.h"
#include "support/BenchThreads.h"

namespace {

// Matches at either level, info or error, so a caller need not know which one the audio code used;
// an absence check made with it covers both.
bool hasLine(TestStation& station, const char* text) {
    return station.log().hasSystem(kLogInfo, text) || station.log().hasSystem(kLogError, text);
}

// Searches the progress lines, where the threads' own start, END and ERR lines are looked for;
// hasLine searches the system lines instead.
bool said(TestStation& station, const char* text) {
    return station.log().hasProgress(text);
}

// Capture and playback on the unit's sound device, both running: true once each has its
// device set up.
bool startBothAudioThreads(AudioUnit& unit) {
    Works& works = unit.works();
    // The switches are set before the threads start, because a switch that leaves '1' is what ends
    // its thread in the tests below.
    works.setup->set(setup_pos::EnableRead, '1');
    works.setup->set(setup_pos::EnableWrite, '1');
    unit.station.threads().start([&works] { th_leggi(works); });
    unit.station.threads().start([&works] { th_scrivi(works); });
    // Playback is awaited by its buffer line (480 frames of 4 bytes, 1920), not by a "prepared"
    // line as capture is: its device is prepared only once a peer is connected, so waiting for
    // that here would time out.
    return waitFor([&] {
        return hasLine(unit.station, "capture audio interface prepared") &&
               hasLine(unit.station, "playback buffer allocated (1920)");
    });
}

}  // namespace

// What one received packet puts on the playback device.
TEST(AudioReception, EachPacketPlaysWhatItCarriesAndABadOpusPacketPlaysSilence) {
    // playedBytes is what must reach the device, which can differ from the payload's size; silent
    // asks for zero samples instead of the payload's own bytes.
    struct Case {
        const char* what;
        int compress;
        std::vector<uint8_t> payload;
        size_t playedBytes;
        bool silent;
    };
    // The bytes run 1, 8, 15 and so on, modulo 256, so a packet played a few bytes out of place
    // fails the comparison.
    std::vector<uint8_t> pcm(1920);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<uint8_t>(i * 7 + 1);
    // 2400 bytes: the 1920 of the pattern and then 480 of 0x33. Only the pattern may be played, so
    // the tail has to be cut, not the head.
    std::vector<uint8_t> longPcm(pcm);
    longPcm.resize(2400, 0x33);
    // A packet that does not decode still fills its whole time, 1920 bytes, with zeros. Raw
    // packets play the bytes they bring up to the buffer's 1920; the short one plays its 400
    // bytes, 100 frames, and is not padded.
    const Case cases[] = {
        {"opus packet that does not decode", 64000, {0x03, 0x00}, 1920, true},
        {"raw packet", 0, pcm, 1920, false},
        {"raw packet larger than the buffer", 0, longPcm, 1920, false},
        {"short raw packet", 0, std::vector<uint8_t>(pcm.begin(), pcm.begin() + 400), 400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioUnit unit("zibrx");
        ASSERT_TRUE(UseUnitsSound({&unit}));
        Works& works = unit.works();
        unit.compress(c.compress);
        ASSERT_TRUE(OpenPlaybackDevice(works));
        ASSERT_EQ(works.playReady, 1);
        // Whatever the last packet left behind.
        std::memset(works.playBuf.get(), 0x5A, works.playBufSize);
        // True is expected in every case: an undecodable packet becomes silence and is not
        // reported as a failure. Playing the buffer without clearing it would give 0x5A bytes
        // here, and so would padding the short packet from it.
        EXPECT_TRUE(
            PlayAudioFrame(works, false, c.payload.data(), static_cast<int>(c.payload.size())));
        const std::vector<int16_t> played = ReadPlayedSamples(unit.device.playbackRaw);
        // Samples are two bytes each. This has to be an ASSERT, as the memcmp below would read
        // past the end of a shorter result.
        ASSERT_EQ(played.size() * 2, c.playedBytes);
        if (c.silent) {
            for (int16_t s : played)
                ASSERT_EQ(s, 0);
        } else {
            EXPECT_EQ(std::memcmp(played.data(), c.payload.data(), c.playedBytes), 0);
        }
    }
}

// The queue is judged by how far the free space has fallen: free1 less minfree. When that exceeds
// 4800 frames, PlayAudioFrame plays nothing and starts the tracking over, so the delay cannot go
// on growing.
TEST(AudioReception, AQueueGrownPast4800FramesIsDroppedWithThePacket) {
    AudioUnit unit("zibrx");
    unit.device.bufferBytesMax = 16384 * 4;
    ASSERT_TRUE(UseUnitsSound({&unit}));
    Works& works = unit.works();
    ASSERT_TRUE(OpenPlaybackDevice(works));
    const long empty = works.playPcm->avail();
    // The device's real free space must be above the 11000 entered by hand below. With less, the
    // measurement itself would become the new minimum and the case would no longer rest on 16384 -
    // 11000 = 5384.
    ASSERT_GT(empty, 11000);
    std::vector<uint8_t> packet(1920, 0x11);

    works.clientLatency = {0, 16384, 11000};  // 5384 frames have queued since tracking began
    EXPECT_TRUE(PlayAudioFrame(works, false, packet.data(), 1920));
    EXPECT_TRUE(ReadPlayedSamples(unit.device.playbackRaw).empty());
    // The drop has put minfree back to free1. If the old minimum stayed, every later packet would
    // be dropped too.
    EXPECT_EQ(works.clientLatency.minfree, 16384);

    // Tracking starts from the device's real free space, so empty - empty = 0 frames count as
    // queued and the same packet now plays in full.
    works.clientLatency = {0, empty, empty};
    EXPECT_TRUE(PlayAudioFrame(works, false, packet.data(), 1920));
    EXPECT_EQ(ReadPlayedSamples(unit.device.playbackRaw).size(), 960u);
}

// The first write after an underrun fails, and the packet is then written again. The total must be
// 3840 bytes at either end: the first packet and the second, each once, with neither lost nor
// doubled.
TEST(AudioReception, AfterAnUnderrunBothEndsPlayThePacketOnceMore) {
    struct Case {
        bool server;
        size_t playedBytes;
    };
    for (const Case c : {Case{true, 2 * 1920}, Case{false, 2 * 1920}}) {
        SCOPED_TRACE(c.server ? "server" : "client");
        AudioUnit unit("zibrx");
        ASSERT_TRUE(UseUnitsSound({&unit}));
        Works& works = unit.works();
        ASSERT_TRUE(OpenPlaybackDevice(works));
        std::vector<uint8_t> first(1920, 0x11), second(1920, 0x22);
        EXPECT_TRUE(PlayAudioFrame(works, c.server, first.data(), 1920));
        // Nothing more comes: the 10 ms queued run out.
        ASSERT_TRUE(waitFor([&] {
            // avail() returns -EPIPE once the queue has run dry. Sent any earlier, the second
            // packet would find a running device and never meet the underrun.
            std::lock_guard<std::mutex> lock(works.audioMut);
            return works.playPcm->avail() == -EPIPE;
        }));
        EXPECT_TRUE(PlayAudioFrame(works, c.server, second.data(), 1920));
        // 480 is the number of frames in the refused write and -32 is -EPIPE. The line proves that
        // the second packet did hit the underrun before it was played.
        EXPECT_TRUE(unit.station.log().hasSystem(
            kLogError, "write to output audio interface failed 480 (-32 - Broken pipe)\n"));
        const std::vector<int16_t> played = ReadPlayedSamples(unit.device.playbackRaw);
        EXPECT_EQ(played.size() * 2, c.playedBytes);
        EXPECT_EQ(CountSoundEvents(unit.device.playbackLog, "underrun"), 1);
    }
}

TEST(AudioCapture, ClearingEnableReadEndsCaptureWithin2sAndWithoutFault) {
    AudioUnit unit("zibcap");
    // A 50 ms burst every 100 ms puts time marks into the capture log, so the length of a capture
    // can be counted in onsets.
    unit.device.burstMs = 50;
    unit.device.everyMs = 100;
    ASSERT_TRUE(UseUnitsSound({&unit}));
    Works& works = unit.works();
    works.setup->set(setup_pos::EnableRead, '1');
    unit.station.threads().start([&works] { th_leggi(works); });
    // Three onsets show that samples are really being read, not just that the device was opened.
    ASSERT_TRUE(waitFor([&] { return ReadSoundOnsets(unit.device.captureLog).size() >= 3; }));
    for (const char* line :
         {"capture audio interface zibcap opened", "capture hw_params allocated",
          "capture hw_params initialized",
          "capture hw_params access SND_PCM_ACCESS_RW_INTERLEAVED set",
          "capture hw_params SND_PCM_FORMAT_S16_LE format set",
          "capture hw_params rate set to 48000", "capture hw_params number of channels set to 1",
          "capture hw_params set", "capture hw_params freed", "capture audio interface prepared"})
        EXPECT_TRUE(hasLine(unit.station, line)) << line;

    const size_t before = ReadSoundOnsets(unit.device.captureLog).size();
    // The test writes '2', and the '0' checked further down is the thread's own doing on its way
    // out. Writing '0' here would make that check pass without the thread.
    works.setup->set(setup_pos::EnableRead, '2');
    ASSERT_TRUE(waitFor([&] { return said(unit.station, "th_leggi END\n"); }));
    // The device's own clock: bursts come every 100 ms, so 2 s of capture hold 20 of them.
    const size_t after = ReadSoundOnsets(unit.device.captureLog).size();
    // The limit is two bursts above the 20 that fit into 2 s, which leaves room for the edges of
    // the interval.
    EXPECT_LE(after - before, 22u);
    EXPECT_TRUE(hasLine(unit.station, "buffer freed"));
    EXPECT_TRUE(hasLine(unit.station, "capture audio interface closed"));
    EXPECT_EQ(works.setup->at(setup_pos::EnableRead), '0');
    // The missing fault and the missing ERR line tell a requested end from a failure; when the
    // sound device goes, the same thread leaves with both.
    EXPECT_EQ(ExistError(works, kFaultAudioRead), 0);
    EXPECT_FALSE(said(unit.station, "th_leggi ERR\n"));
    EXPECT_EQ(works.capPcm, nullptr);
}

// The thread opens the device at once, prepares it when a peer connects, and after the peer leaves
// closes it and opens it again for the next one. The test walks through one such round before it
// switches the thread off.
TEST(AudioPlayback, OpensForEveryConnectionAndClosesWhenThePeerLeaves) {
    AudioUnit unit("zibplay");
    ASSERT_TRUE(UseUnitsSound({&unit}));
    Works& works = unit.works();
    CapturedLog& log = unit.station.log();
    works.setup->set(setup_pos::EnableWrite, '1');
    unit.station.threads().start([&works] { th_scrivi(works); });
    // Counts the openings, since hasLine only tells whether a line is there and could not tell the
    // second opening from the first.
    const auto opened = [&] {
        int n = 0;
        for (const CapturedLog::Line& line : log.systemLines())
            n += line.text == "output audio interface zibplay opened";
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return hasLine(unit.station, "playback buffer allocated (1920)"); }));
    EXPECT_EQ(works.playReady, 1);
    for (const char* line :
         {"playback hw_params allocated", "playback hw_params initialized",
          "playback hw_params access SND_PCM_ACCESS_RW_INTERLEAVED set",
          "playback hw_params SND_PCM_FORMAT_S16_LE format set ",
          "playback hw_params rate set to 48000", "playback hw_params number of channels set to 2",
          "playback hw_params set", "playback hw_params freed\n"})
        EXPECT_TRUE(hasLine(unit.station, line)) << line;
    // Must be checked before wsConnected is set, as it is the connection that brings this line.
    EXPECT_FALSE(hasLine(unit.station, "output audio interface prepared"));

    works.wsConnected = 1;
    ASSERT_TRUE(waitFor([&] { return hasLine(unit.station, "output audio interface prepared"); }));
    std::vector<uint8_t> packet(1920, 0x21);
    EXPECT_TRUE(PlayAudioFrame(works, true, packet.data(), 1920));
    EXPECT_TRUE(hasLine(unit.station, "JOX, SO 01"));
    EXPECT_TRUE(hasLine(unit.station, "JOX, SO 03"));
    EXPECT_EQ(ReadPlayedSamples(unit.device.playbackRaw).size(), 960u);

    works.wsConnected = 0;
    // The second opening is the last step of the round, so once it is there the stop and free
    // lines checked next must already be in the log.
    ASSERT_TRUE(waitFor([&] { return opened() == 2; }));
    EXPECT_TRUE(hasLine(unit.station, "output audio interface to be stopped"));
    EXPECT_TRUE(hasLine(unit.station, "playback buffer freed"));

    works.setup->set(setup_pos::EnableWrite, '0');
    ASSERT_TRUE(waitFor([&] { return said(unit.station, "th_scrivi END\n"); }));
    EXPECT_TRUE(hasLine(unit.station, "output audio interface closed"));
    EXPECT_EQ(ExistError(works, kFaultAudioWrite), 0);
}

// unplugSound changes only the answer to the USB count; the simulated ALSA device itself is left
// alone. Both threads therefore have to notice the loss through that query and not through a
// failing read or write.
TEST(AudioThreads, TheSoundDeviceGoingEndsBothThreadsWithFaults9And10) {
    AudioUnit unit("zibgone");
    ASSERT_TRUE(UseUnitsSound({&unit}));
    Works& works = unit.works();
    ASSERT_TRUE(startBothAudioThreads(unit));
    unit.unplugSound();
    ASSERT_TRUE(waitFor([&] {
        return said(unit.station, "th_leggi ERR\n") && said(unit.station, "th_scrivi ERR\n");
    }));
    // The error lines come first in the exit routines: the ends are waited for.
    ASSERT_TRUE(waitFor([&] {
        return works.setup->at(setup_pos::EnableRead) == '0' &&
               works.setup->at(setup_pos::EnableWrite) == '0' && works.playReady == 0 &&
               ExistError(works, kFaultAudioRead) == 1 && ExistError(works, kFaultAudioWrite) == 1;
    }));
    EXPECT_EQ(works.remoteFault, 1);
    std::lock_guard<std::mutex> lock(works.audioMut);
    EXPECT_EQ(works.playBuf, nullptr);
    EXPECT_EQ(works.playPcm, nullptr);
}

// The fault key restarts the audio threads that failed (here beside a temporary warning, so
// the key does not clear the whole list): once each has its device configured again, its box
// goes. A restart that fails would raise it again.
TEST(AudioThreads, RestartedAudioTakesDownTheBoxesOfFaults9And10) {
    AudioUnit unit("zibback");
    ASSERT_TRUE(UseUnitsSound({&unit}));
    Works& works = unit.works();
    InitFaultTable(works);
    // Only the audio is restarted by the key: the CAT bridge and the receiver stream run.
    works.setup->set(setup_pos::EnableCAT, '1');
    works.setup->set(setup_pos::EnableFFT, '1');
    ASSERT_TRUE(startBothAudioThreads(unit));
    unit.unplugSound();
    // Both faults and both switches are awaited, so the key finds the two threads at their end and
    // not still on their way out.
    ASSERT_TRUE(waitFor([&] {
        return ExistError(works, kFaultAudioRead) == 1 &&
               ExistError(works, kFaultAudioWrite) == 1 &&
               works.setup->at(setup_pos::EnableRead) == '0' &&
               works.setup->at(setup_pos::EnableWrite) == '0';
    }));
    // The first run logged the same "prepared" and ERR lines. Without clearing them, the waits
    // below would pass at once and the checks for no ERR line would fail.
    unit.station.log().clear();

    unit.station.shell().change(kSoundQuery, {0, 0, "1\n"});  // plugged in again
    AddErrore(works, kFaultComm);
    works.remoteMode = 1;
    ASSERT_EQ(works.remoteFault, 1);
    EXPECT_EQ(GPIO_Errori(works), 1);
    EXPECT_TRUE(said(unit.station, "start audio read\n"));
    EXPECT_TRUE(said(unit.station, "start audio write\n"));
    ASSERT_TRUE(waitFor([&] {
        return hasLine(unit.station, "capture audio interface prepared") &&
               hasLine(unit.station, "playback buffer allocated (1920)");
    }));
    // A box may go a little after the line that reports its device ready, so this is polled for
    // and not checked at once.
    EXPECT_TRUE(waitFor([&] {
        return ExistError(works, kFaultAudioRead) == 0 && ExistError(works, kFaultAudioWrite) == 0;
    }));
    EXPECT_EQ(ExistError(works, kFaultComm), 0);  // the key's own removal of the warning
    EXPECT_FALSE(said(unit.station, "th_leggi ERR\n"));
    EXPECT_FALSE(said(unit.station, "th_scrivi ERR\n"));

    // The restarted threads are the station's own: ended and joined here.
    works.running = 0;
    // running has to be 0 before the joins, or they would wait for threads that go on working. The
    // threads use works, so they must also be finished before the unit is destroyed.
    thrLeggi.join();
    thrScrivi.join();
}
