#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/LockedText.h"
#include "core/RepeatLimiter.h"
#include "platform/Pcm.h"
#include "remote/AudioLatency.h"
#include "remote/RemoteCalls.h"
#include "remote/SendQueue.h"

struct OpusEncoder;
struct OpusDecoder;

// Fields of remote operation: the link, the pass phrase and the audio settings.
struct RemoteState {
    LockedText<16> serverHost;
    std::atomic<uint16_t> TcpPort{0};  // a port number: 16 bits, never negative
    std::atomic<int32_t> wsFD{0};
    std::atomic<int32_t> wsConnected{0};
    LockedText<126> wsPassPhrase;  // never logged or shown
    std::atomic<int32_t> fbJpegQuality{0};
    std::atomic<int32_t> inChannels{0};
    std::atomic<int32_t> audioFrames{0};
    std::atomic<int32_t> audioFormat{0};
    std::atomic<int32_t> audioRate{0};
    std::mutex* wsLoginMut = nullptr;
    std::mutex* wsSendMut = nullptr;
    // The frames the senders hand to the link, drained by the connection's writer.
    SendQueue wsSendQueue;

    OpusEncoder* opusEnc = nullptr;
    OpusDecoder* opusDec = nullptr;

    LockedText<200> statusCmd;
    std::atomic<uint32_t> statusRecords{0};  // status messages received, for the record
    RepeatLimiter wsRepeats;                 // the lines said for every message
    std::atomic<uint8_t> playReady{0};
    std::atomic<uint8_t> remoteFault{0};
    RemoteCalls remoteCalls;

    // Remote audio. The capture device is the capture thread's alone. The playback device and
    // playBuf are opened and released by the playback thread and written by the link's
    // receiving thread, so both are touched only under audioMut.
    std::unique_ptr<Pcm> capPcm;
    std::unique_ptr<Pcm> playPcm;
    std::unique_ptr<uint8_t[]> playBuf;
    size_t playBufSize = 0;
    std::mutex audioMut;
    std::atomic<int32_t> status_th_leggi{0};
    std::atomic<int32_t> status_th_scrivi{0};
    // The playback queue's tracking, one for each receiving thread (server, client).
    AudioLatency serverLatency;
    AudioLatency clientLatency;
};
