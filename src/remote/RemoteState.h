#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/LockedText.h"
#include "remote/RemoteCalls.h"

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

    OpusEncoder* opusEnc = nullptr;
    OpusDecoder* opusDec = nullptr;

    LockedText<200> statusCmd;
    std::atomic<uint8_t> playReady{0};
    std::atomic<uint8_t> remoteFault{0};
    RemoteCalls remoteCalls;
};
