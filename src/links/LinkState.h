#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "links/CatPort.h"
#include "links/TrxPort.h"

struct TrxParams;
struct Works;

constexpr int kPlotFftValues = 854;
// The receiver's USB vendor and product identifiers (the ZIB model): the maker's numbers go
// here; until then these stand in for them, and the simulator attaches a receiver with them.
constexpr uint16_t kZibUsbVendor = 0x1209, kZibUsbProduct = 0x0001;
constexpr int kPlotArrayValues = 1024;

// The plot record: the spectrum the plot draws (dB; the first kPlotFftValues are plot points)
// and a second array of the same size that nothing reads yet. Both start zeroed.
struct PlotRecord {
    float spectrum[kPlotArrayValues] = {};
    float second[kPlotArrayValues] = {};
};

// Senders of the remote link for the transceiver's frames; each is skipped while empty.
struct LinkCalls {
    void (*sendWebSockSerParFrame)(Works&, const uint8_t* body, int length) = nullptr;
    void (*sendWebSockSerSpectrFrame)(Works&, const uint8_t* bytes, int count) = nullptr;
    // The refresh's status record to a logged-in peer.
    void (*sendWebSockStatusFrame)(Works&, const char* body, int length) = nullptr;
    // A complete CAT message from the bridge's port to the peer.
    void (*sendWebSockCatFrame)(Works&, const uint8_t* body, int length) = nullptr;
};

// Fields of the transceiver links and the receiver stream.
struct LinkState {
    std::atomic<int32_t> catFD{0};
    std::atomic<int32_t> serFD{0};
    std::atomic<int32_t> catSerFD{0};
    std::atomic<int32_t> catFreq{0};
    std::atomic<int32_t> serTimeoutHold{0};
    std::atomic<int32_t> Divide{0};

    // Created by the main routine; serMut guards the record, its first-frame flag and the
    // plot record's spectrum.
    TrxParams* trxParams = nullptr;
    std::mutex* serMut = nullptr;
    bool trxParamsZeroed = false;
    PlotRecord* plotData = nullptr;
    LinkCalls linkCalls;

    // The CAT bridge's port, and the USB identifiers of the receiver model that remote
    // operation needs (its maker's numbers; the remote-settings check looks for them).
    CatPortHolder catBridge;
    // The transceiver link's port; serFD shows its number while it is open.
    TrxPortHolder trxPort;
    std::atomic<uint16_t> zibUsbVendor{kZibUsbVendor};
    std::atomic<uint16_t> zibUsbProduct{kZibUsbProduct};
};
