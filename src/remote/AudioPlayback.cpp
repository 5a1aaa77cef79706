/*
 * Runs the playback device through one cycle per connection: open and configure, wait for the
 * peer, prepare, wait for the peer to leave, drain and close. The thread itself writes no samples;
 * it shares playPcm and playBuf with PlayAudioFrame, and audioMut guards them on both sides. A
 * failed step ends in ExitAUDIOwrite, which also switches EnableWrite off, and the thread then
 * returns. Switching the setting off or stopping the unit ends the waits, so the loop reaches its
 * own close.
 */
#include <cstring>
#include <new>
#include <string>

#include "core/SetupKeys.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "links/Cat.h"
#include "remote/Audio.h"

namespace {

constexpr int kStartPauseMs = 3000;
// Polled faster than during playback, so that prepare follows soon after the peer connects.
constexpr int kIdlePollMs = 1;
constexpr int kPlayPollMs = 10;

bool enabled(Works& works) {
    return works.setup->is(setup_pos::EnableWrite, '1') && works.running != 0;
}

// A negative rc is the failure. The failure text needs exactly one %s for the error text, and a
// null done means success is not logged.
bool playbackStep(Works& works, int rc, const char* done, const char* failure) {
    Log& log = *works.sys.log;
    if (rc < 0) {
        LogAndErrPrintf(log, kLogError, ErrEnd::Newline, failure, Pcm::errorText(rc).c_str());
        return false;
    }
    if (done != nullptr) LogPrintf(log, kLogInfo, "%s", done);
    return true;
}

// The chain stops at the first step that fails. The parameters must be allocated and initialized
// before they are narrowed, and applyParams comes last because it hands the finished set to the
// device.
bool configurePlayback(Works& works, Pcm& pcm) {
    Log& log = *works.sys.log;
    if (!playbackStep(works, pcm.allocateParams(), "playback hw_params allocated",
                      "cannot allocate playback hardware parameter structure (%s)") ||
        !playbackStep(works, pcm.anyParams(), "playback hw_params initialized",
                      "cannot initialize playback hardware parameter structure (%s)") ||
        !playbackStep(works, pcm.setResample(true), nullptr,
                      "cannot set playback resample to yes (%s)") ||
        !playbackStep(works, pcm.setAccessInterleaved(),
                      "playback hw_params access SND_PCM_ACCESS_RW_INTERLEAVED set",
                      "cannot set playback access type (%s)") ||
        !playbackStep(works, pcm.setFormat(works.audioFormat),
                      "playback hw_params SND_PCM_FORMAT_S16_LE format set ",
                      "cannot set playback sample format (%s)"))
        return false;
    unsigned rate = static_cast<unsigned>(works.audioRate.load());
    if (!playbackStep(works, pcm.setRateNear(rate), nullptr,
                      "cannot set playback sample rate (%s)"))
        return false;
    // What setRateNear left in rate is stored, which may differ from the rate asked for; the
    // capture thread uses the same field.
    works.audioRate = static_cast<int32_t>(rate);
    LogPrintf(log, kLogInfo, "playback hw_params rate set to %d", works.audioRate.load());
    if (!playbackStep(works, pcm.setChannels(2), "playback hw_params number of channels set to 2",
                      "Cannot set playback channel count (%s)") ||
        !playbackStep(works, pcm.applyParams(), "playback hw_params set",
                      "cannot set playback parameters (%s)"))
        return false;
    pcm.freeParams();
    LogPrintf(log, kLogInfo, "playback hw_params freed\n");
    return true;
}

// Waits while cond holds, a poll at a time; false when the USB sound device went (the error end
// has run).
template <typename Cond>
bool waitWhile(Works& works, int pollMs, Cond cond) {
    // The device check runs on its own clock: with a 10 ms poll, roughly 200 polls pass between
    // two checks. A wait shorter than 2 s makes no check.
    int64_t nextCheck = works.sys.clock->monotonicMs() + kCheckEveryMs;
    while (cond()) {
        works.sys.clock->sleepMs(pollMs);
        if (works.sys.clock->monotonicMs() < nextCheck) continue;
        nextCheck = works.sys.clock->monotonicMs() + kCheckEveryMs;
        if (VerifyAudioZIB(works) == 0) {
            ExitAUDIOwrite(works);
            return false;
        }
    }
    return true;
}

void closePlayback(Works& works) {
    std::lock_guard<std::mutex> lock(works.audioMut);
    works.playPcm.reset();
    works.status_th_scrivi = 0;
}

}  // namespace

bool OpenPlaybackDevice(Works& works) {
    Log& log = *works.sys.log;
    const std::string device = SettingText(*works.setup, setup_pos::AudioOut);
    std::unique_ptr<Pcm> pcm;
    int rc = 0;
    // 100 attempts 100 ms apart give the device about 10 s to appear; a stopping unit ends the
    // loop early.
    for (int attempt = 0; attempt < kOpenAttempts && works.running != 0; ++attempt) {
        rc = Pcm::open(device, Pcm::Stream::kPlayback, pcm);
        ErrPrintf(log, "JOX 2 audio out %d (%i)\n", rc, attempt);
        if (rc >= 0) break;
        works.sys.clock->sleepMs(kOpenPauseMs);
    }
    if (pcm == nullptr) {
        ErrPrintf(log, "JOX 3 audio out\n");
        LogAndErrPrintf(log, kLogError, ErrEnd::Newline, "cannot open output audio device %s (%s)",
                        device.c_str(), Pcm::errorText(rc).c_str());
        ExitAUDIOwrite(works);
        return false;
    }
    LogPrintf(log, kLogInfo, "output audio interface %s opened", device.c_str());
    works.status_th_scrivi = 1;
    if (!configurePlayback(works, *pcm)) {
        ExitAUDIOwrite(works);
        return false;
    }
    // Two channels of 16-bit samples take 4 bytes a frame, so 480 frames need 1920 bytes.
    const size_t bytes = static_cast<size_t>(works.audioFrames.load()) * 4;
    // With nothrow a failed allocation gives null and reaches the error end below instead of
    // throwing out of the thread.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]());
    if (buffer == nullptr) {
        LogAndErrPrintf(log, kLogError, ErrEnd::Newline, "playback buffer not allocated");
        ExitAUDIOwrite(works);
        return false;
    }
    LogPrintf(log, kLogInfo, "playback buffer allocated (%d)", static_cast<int>(bytes));
    {
        // Device, buffer, size and flag appear together under the lock, so the receiving thread
        // cannot meet a new device with a stale buffer size.
        std::lock_guard<std::mutex> lock(works.audioMut);
        works.playPcm = std::move(pcm);
        works.playBuf = std::move(buffer);
        works.playBufSize = bytes;
        works.playReady = 1;
    }
    // Playback is configured again: the box of its last failure goes.
    DeleteErrore(works, kFaultAudioWrite);
    return true;
}

// Takes audioMut itself, and the mutex is not recursive: a caller that already holds it would
// deadlock.
void ExitAUDIOwrite(Works& works) {
    ErrPrintf(*works.sys.log, "th_scrivi ERR\n");
    AddErrore(works, kFaultAudioWrite);
    std::lock_guard<std::mutex> lock(works.audioMut);
    works.playPcm.reset();
    works.status_th_scrivi = 0;
    works.remoteFault = 1;
    works.playReady = 0;
    works.setup->set(setup_pos::EnableWrite, '0');
    works.playBuf.reset();
    works.playBufSize = 0;
}

void th_scrivi(Works& works) {
    Log& log = *works.sys.log;
    works.status_th_scrivi = 0;
    works.playReady = 0;
    // The pause is cut into 100 ms slices so that a stop is noticed within one slice.
    for (int slept = 0; slept < kStartPauseMs && works.running != 0; slept += 100)
        works.sys.clock->sleepMs(100);

    while (works.running != 0) {
        if (!works.setup->is(setup_pos::EnableWrite, '1')) {
            LogAndErrPrintf(log, kLogInfo, ErrEnd::Newline, "output audio interface closed");
            closePlayback(works);
            works.setup->set(setup_pos::EnableWrite, '0');
            ErrPrintf(log, "th_scrivi END\n");
            return;
        }
        if (!OpenPlaybackDevice(works)) return;
        // This wait also ends when playback is disabled. The steps below then run straight
        // through, since the second wait ends at once, and the top of the loop closes down.
        if (!waitWhile(works, kIdlePollMs,
                       [&] { return works.wsConnected != 1 && enabled(works); }))
            return;
        int prepared = 0;
        {
            // The lock covers prepare alone and is released before the error end, which needs it.
            std::lock_guard<std::mutex> lock(works.audioMut);
            prepared = works.playPcm->prepare();
        }
        if (prepared < 0) {
            LogAndErrPrintf(log, kLogError, ErrEnd::Newline,
                            "cannot prepare output audio interface for use (%s)",
                            Pcm::errorText(prepared).c_str());
            ExitAUDIOwrite(works);
            return;
        }
        LogAndErrPrintf(log, kLogInfo, ErrEnd::Newline, "output audio interface prepared");
        if (!waitWhile(works, kPlayPollMs,
                       [&] { return works.wsConnected == 1 && enabled(works); }))
            return;
        LogAndErrPrintf(log, kLogInfo, ErrEnd::Newline, "output audio interface to be stopped");
        // Held until the end of this pass, so PlayAudioFrame waits out the drain and then finds
        // playPcm null and writes nothing.
        std::lock_guard<std::mutex> lock(works.audioMut);
        const int drained = works.playPcm->drain();
        // A failed drain is only logged, because the device is released next anyway and the
        // following pass opens it afresh.
        if (drained < 0)
            LogPrintf(log, kLogError, "cannot drain playback pcm handler (%s)",
                      Pcm::errorText(drained).c_str());
        works.playBuf.reset();
        works.playBufSize = 0;
        LogPrintf(log, kLogInfo, "playback buffer freed");
        works.playPcm.reset();
        works.status_th_scrivi = 0;
    }
    // The unit stops.
    closePlayback(works);
}
