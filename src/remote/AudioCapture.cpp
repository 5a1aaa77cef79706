#include <opus.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/SetupKeys.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "links/Cat.h"
#include "remote/Audio.h"
#include "remote/Frames.h"

namespace {

constexpr size_t kAudioHead = 10;

// One configuration step: its success line, or its failure on both outlets.
bool captureStep(Works& works, int rc, const char* done, const char* failure) {
    Log& log = *works.sys.log;
    if (rc < 0) {
        LogAndErrPrintf(log, kLogError, ErrEnd::Newline, failure, Pcm::errorText(rc).c_str());
        return false;
    }
    if (done != nullptr) LogPrintf(log, kLogInfo, "%s", done);
    return true;
}

bool openCapture(Works& works, const std::string& device) {
    Log& log = *works.sys.log;
    std::unique_ptr<Pcm> pcm;
    int rc = 0;
    int attempts = 0;
    while (attempts < kOpenAttempts && works.running != 0) {
        rc = Pcm::open(device, Pcm::Stream::kCapture, pcm);
        ErrPrintf(log, "JOX 2 audio in %s (%i)\n", device.c_str(), attempts);
        ++attempts;
        if (rc >= 0) break;
        works.sys.clock->sleepMs(kOpenPauseMs);
    }
    ErrPrintf(log, "JOX 3 audio in %s\n", device.c_str());
    if (pcm == nullptr) {
        const std::string why = Pcm::errorText(rc);
        LogPrintf(log, kLogError, "cannot open capture audio device '%s' (%s) after %d/10\"",
                  device.c_str(), why.c_str(), attempts);
        ErrPrintf(log, "cannot open capture audio device '%s' (%s)\n", device.c_str(), why.c_str());
        return false;
    }
    works.capPcm = std::move(pcm);
    LogPrintf(log, kLogInfo, "capture audio interface %s opened", device.c_str());
    works.status_th_leggi = 1;
    return true;
}

bool configureCapture(Works& works) {
    Pcm& pcm = *works.capPcm;
    unsigned rate = static_cast<unsigned>(works.audioRate.load());
    const unsigned channels = static_cast<unsigned>(works.inChannels.load());
    if (!captureStep(works, pcm.allocateParams(), "capture hw_params allocated",
                     "cannot allocate capture hardware parameter structure (%s)") ||
        !captureStep(works, pcm.anyParams(), "capture hw_params initialized",
                     "cannot initialize capture hardware parameter structure (%s)") ||
        !captureStep(works, pcm.setAccessInterleaved(),
                     "capture hw_params access SND_PCM_ACCESS_RW_INTERLEAVED set",
                     "cannot set capture access type (%s)") ||
        !captureStep(works, pcm.setFormat(works.audioFormat),
                     "capture hw_params SND_PCM_FORMAT_S16_LE format set",
                     "cannot set capture sample format (%s)"))
        return false;
    const int rateRc = pcm.setRateNear(rate);
    if (rateRc >= 0) {
        works.audioRate = static_cast<int32_t>(rate);
        LogPrintf(*works.sys.log, kLogInfo, "capture hw_params rate set to %d",
                  works.audioRate.load());
    } else if (!captureStep(works, rateRc, nullptr, "cannot set capture sample rate (%s)")) {
        return false;
    }
    const int channelsRc = pcm.setChannels(channels);
    if (channelsRc >= 0) {
        LogPrintf(*works.sys.log, kLogInfo, "capture hw_params number of channels set to %d",
                  works.inChannels.load());
    } else if (!captureStep(works, channelsRc, nullptr, "cannot set capture channel count (%s)")) {
        return false;
    }
    if (!captureStep(works, pcm.applyParams(), "capture hw_params set",
                     "cannot set capture parameters (%s)"))
        return false;
    pcm.freeParams();
    LogPrintf(*works.sys.log, kLogInfo, "capture hw_params freed");
    return captureStep(works, pcm.prepare(), "capture audio interface prepared",
                       "cannot prepare capture audio interface for use (%s)");
}

// The orderly end when EnableRead left "1": no fault.
void stopCapture(Works& works) {
    Log& log = *works.sys.log;
    Pcm& pcm = *works.capPcm;
    if (!captureStep(works, pcm.drop(), nullptr, "cannot drop capture pcm handler (%s)")) {
        ExitAUDIOread(works);
        return;
    }
    // The drop has emptied and stopped the device already: a device with nothing left to
    // drain says so (EBADFD), which is no failure.
    const int drained = pcm.drain();
    if (drained != -EBADFD &&
        !captureStep(works, drained, nullptr, "cannot drain capture pcm handler (%s)")) {
        ExitAUDIOread(works);
        return;
    }
    LogPrintf(log, kLogInfo, "buffer freed");
    LogPrintf(log, kLogInfo, "capture audio interface closed");
    works.capPcm.reset();
    works.status_th_leggi = 0;
    works.setup->set(setup_pos::EnableRead, '0');
    ErrPrintf(log, "th_leggi END\n");
}

// After an overrun the device starts again; false when it cannot (the error is logged).
bool restartCapture(Works& works, long error) {
    Log& log = *works.sys.log;
    LogPrintf(log, kLogError, "capture audio read failed (%s)",
              Pcm::errorText(static_cast<int>(error)).c_str());
    if (error != -EPIPE && error != -ESTRPIPE) return false;
    Pcm& pcm = *works.capPcm;
    return captureStep(works, pcm.prepare(), nullptr,
                       "cannot prepare capture audio interface for use (%s)") &&
           captureStep(works, pcm.start(), nullptr, "cannot start capture pcm handler (%s)");
}

enum class Packet { kRead, kNone, kFailed };

// Waits, a slice at a time, until a whole packet is there, then reads it.
Packet readPacket(Works& works, int16_t* block, int frames) {
    Pcm& pcm = *works.capPcm;
    const long ready = pcm.avail();
    if (ready < 0) return restartCapture(works, ready) ? Packet::kNone : Packet::kFailed;
    if (ready < frames) {
        const int waited = pcm.wait(kWaitSliceMs);
        if (waited < 0) return restartCapture(works, waited) ? Packet::kNone : Packet::kFailed;
        return Packet::kNone;
    }
    const long got = pcm.readFrames(block, static_cast<unsigned long>(frames));
    if (got < 0) return restartCapture(works, got) ? Packet::kNone : Packet::kFailed;
    return got == frames ? Packet::kRead : Packet::kNone;
}

}  // namespace

void WidenMonoToStereo(int16_t* block, int frames) {
    // From the last sample down, so that no mono sample is overwritten before it is copied.
    for (int k = frames - 1; k >= 0; --k) {
        const int16_t sample = block[k];
        block[2 * k] = sample;
        block[2 * k + 1] = sample;
    }
}

void sendWebSockAudioFrame(Works& works, const int16_t* block) {
    sendAudioPacket(works, block, works.audioFrames);
}

void sendAudioPacket(Works& works, const int16_t* block, int frames) {
    if (works.wsConnected == 0) return;
    Log& log = *works.sys.log;
    const int room = frames * 4;
    std::vector<uint8_t> frame(kAudioHead + static_cast<size_t>(room));
    // The encoder is the capture's alone, so it needs no lock; the frame then goes to the
    // link's send queue and the capture never waits on the peer.
    int length = room;
    if (works.AudioCompress > 0 && works.opusEnc != nullptr) {
        length = opus_encode(works.opusEnc, block, frames, frame.data() + kAudioHead, room);
        if (length < 0) {
            ErrPrintf(log, "encode failed: %s\n", opus_strerror(length));
            return;
        }
    } else {
        std::memcpy(frame.data() + kAudioHead, block, static_cast<size_t>(room));
    }
    frame.resize(kAudioHead + static_cast<size_t>(length));
    frame[0] = kFrameBinary;
    frame[1] = kLength16;
    putBigEndian(&frame[2], static_cast<uint32_t>(length + 6), 2);
    frame[4] = 'S';
    frame[5] = 'O';
    putBigEndian(&frame[6], static_cast<uint32_t>(length), 4);
    const ssize_t rc = QueueMessage(works, SendKind::kAudio, std::move(frame));
    if (rc < length + 10)
        LogPrintf(log, kLogError, "rc(%d) != length+10(%d)", static_cast<int>(rc), length + 10);
}

void ExitAUDIOread(Works& works) {
    ErrPrintf(*works.sys.log, "th_leggi ERR\n");
    AddErrore(works, kFaultAudioRead);
    works.capPcm.reset();
    works.status_th_leggi = 0;
    works.remoteFault = 1;
    works.setup->set(setup_pos::EnableRead, '0');
    works.playReady = 0;
}

void th_leggi(Works& works) {
    const std::string device = SettingText(*works.setup, setup_pos::AudioIn);
    works.inChannels = std::atoi(SettingText(*works.setup, setup_pos::InChannels).c_str());
    works.status_th_leggi = 0;
    if (!openCapture(works, device)) {
        if (works.running != 0) ExitAUDIOread(works);
        return;
    }
    if (!configureCapture(works) || !captureStep(works, works.capPcm->start(), nullptr,
                                                 "cannot start capture pcm handler (%s)")) {
        ExitAUDIOread(works);
        return;
    }
    // Capture runs again: the box of its last failure goes.
    DeleteErrore(works, kFaultAudioRead);

    // One packet of stereo frames; a mono packet fills its first half and is widened in place.
    // A device of more channels than two gets the room it reads into.
    const int frames = works.audioFrames;
    const int channels = std::max(2, static_cast<int>(works.inChannels));
    std::vector<int16_t> block(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    const bool mono = works.inChannels == 1;
    int64_t nextCheck = works.sys.clock->monotonicMs() + kCheckEveryMs;
    while (works.running != 0) {
        if (works.sys.clock->monotonicMs() >= nextCheck) {
            nextCheck = works.sys.clock->monotonicMs() + kCheckEveryMs;
            if (!works.setup->is(setup_pos::EnableRead, '1')) {
                stopCapture(works);
                return;
            }
            if (VerifyAudioZIB(works) == 0) {
                ExitAUDIOread(works);
                return;
            }
        }
        const Packet got = readPacket(works, block.data(), frames);
        if (got == Packet::kFailed) {
            ExitAUDIOread(works);
            return;
        }
        if (got == Packet::kNone) continue;
        if (mono) WidenMonoToStereo(block.data(), frames);
        // The packet size the block was made for, even if the setting changes meanwhile.
        sendAudioPacket(works, block.data(), frames);
    }
    // The unit stops: the device goes, the setting stays as saved.
    works.capPcm.reset();
    works.status_th_leggi = 0;
}
