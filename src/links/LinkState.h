#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

struct TrxParams;
struct Works;

constexpr int kPlotFftValues = 854;

// Senders of the remote link for the transceiver's frames; each is skipped while empty.
struct LinkCalls {
    void (*sendWebSockSerParFrame)(Works&, const uint8_t* body, int length) = nullptr;
    void (*sendWebSockSerSpectrFrame)(Works&, const uint8_t* bytes, int count) = nullptr;
};

// Fields of the transceiver links and the receiver stream.
struct LinkState {
    std::atomic<int32_t> catFD{0};
    std::atomic<int32_t> serFD{0};
    std::atomic<int32_t> catSerFD{0};
    std::atomic<int32_t> catFreq{0};
    std::atomic<int32_t> serTimeoutHold{0};
    std::atomic<int32_t> Divide{0};

    // Created by the main routine; serMut guards the record, its first-frame flag and plotFft.
    TrxParams* trxParams = nullptr;
    std::mutex* serMut = nullptr;
    bool trxParamsZeroed = false;
    float plotFft[kPlotFftValues] = {};  // dB, the spectrum the plot draws
    LinkCalls linkCalls;
};
