#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/LockedText.h"

// One remembered tuner setting of the tune memory.
struct TuneCell {
    uint8_t valid = 0;  // 0 = empty
    uint8_t mode = 0;   // network mode 0..3
    uint16_t l = 0;     // inductor step
    uint16_t c = 0;     // capacitor step
};

constexpr int kTuneAntennas = 3;
constexpr int kTuneCells = 5000;

struct Works;

// Calls from the search into the panel, built above it; an empty one is skipped.
struct TunerCallOuts {
    // Lower label of a soft key on the main screen (the search shows "Off" on key 6).
    void (*SetMainKeyLabel)(Works&, int key, const char* text) = nullptr;
};

// Bits of tuneFlags.
constexpr uint8_t kTuneFlagEnabled = 0x01;       // automatic tuning enabled
constexpr uint8_t kTuneFlagAuto = 0x02;          // search started by the transceiver's transmission
constexpr uint8_t kTuneFlagToRx = 0x04;          // ask the transceiver back to receive
constexpr uint8_t kTuneFlagSettle = 0x08;        // settling after a search: the tune key is ignored
constexpr uint8_t kTuneFlagKeyed = 0x10;         // search asked with the key: key the transceiver
constexpr uint8_t kTuneFlagCarrier = 0x20;       // ask the transceiver for the tuning carrier
constexpr uint8_t kTuneFlagCarrierAsked = 0x40;  // carrier asked, waiting for transmission

// Bit of TUNEenabled: no tuner is installed (the menu's "ATU Installed").
constexpr uint8_t kTuneEnabledNoTuner = 0x80;

// Fields of the antenna tuner: the search state and the tuner word in force.
struct TunerState {
    std::atomic<uint8_t> tuneFlags{0};
    std::atomic<uint8_t> manualFlag{0};
    std::atomic<uint8_t> tuneState{0};
    std::atomic<int32_t> tuneStep{0};
    std::atomic<uint8_t> byPassATU{0};
    std::atomic<uint8_t> AutoTuneMaxCicli{0};
    std::atomic<float> SWRescAutoTune{0};
    std::atomic<uint8_t> AttenuatorTune{0};
    std::atomic<uint8_t> TUNEenabled{0};
    // Pass counters of the transceiver handshake, used only by the refresh pass.
    std::atomic<int32_t> tuneTrxCount{0};
    std::atomic<int32_t> tuneTrxMark{0};
    // What a search changes and its end puts back: the word in force and the input-power
    // threshold it raises, as they were when the search started.
    std::atomic<uint32_t> tuneValBeforeSearch{0};
    std::atomic<int32_t> tsPwinBeforeSearch{4095};
    TunerCallOuts tunerCalls;
    // 1: a search that ends short of its goal goes on with the refinement (its own file).
    std::atomic<uint8_t> tuneRefine{0};

    std::atomic<uint32_t> tuneVal{0};
    std::atomic<int32_t> tuneC{0};
    std::atomic<int32_t> tuneL{0};
    std::atomic<uint8_t> tuneMode{0};
    LockedText<4> ModeTuneDebug;  // network mode on the debug line: "CL", "LC", "BP"

    // Serialises the tuner-word commands of the link against the manual keys: 0 free, 1 held.
    std::atomic<int32_t> semTuneval{0};

    // Tune memory of the current bank, one table per antenna. The link recalls from it while
    // the panel stores into it and bank operations reload it; tabAtuMut is held only inside
    // the tune memory functions, never while a file is written.
    std::mutex tabAtuMut;
    TuneCell tabAtu[kTuneAntennas][kTuneCells];
};
