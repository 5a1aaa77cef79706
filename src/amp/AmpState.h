#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/LockedText.h"

struct Works;

// Calls from the link into subsystems built above it (tuner, panel). The station program
// fills them in; an empty one is skipped, so the link runs on its own in tests.
struct AmpCallOuts {
    void (*TuneTask)(Works&) = nullptr;                      // one step of a running tuning
    void (*SetAttenuatorLabel)(Works&) = nullptr;            // soft-key label of the attenuator
    void (*LoadTuneFromMEM)(Works&, int antenna) = nullptr;  // stored tuner word into tuneVal
    bool (*WaitSemaforoTuneval)(Works&) = nullptr;           // tuner word lock; true when taken
    void (*StopSemaforoTuneval)(Works&) = nullptr;
};

// One row of the fan table: from this temperature (°C) on, this fan speed (%).
struct FanRow {
    float temp = 0;
    int32_t percent = 0;
};

// Fields of the amplifier link: its identity and its last readings.
struct AmpState {
    std::atomic<uint8_t> region{0};
    std::atomic<uint8_t> powerModel{0};
    uint8_t ee0[32] = {};
    uint8_t ee1[32] = {};
    char ampVersion[7] = {};  // not NUL-terminated

    std::atomic<int32_t> linFD{0};

    std::atomic<uint8_t> cmdBurst{0};

    std::atomic<int32_t> anValue{0};
    std::atomic<uint8_t> ampStat0{0}, ampStat1{0}, ampProt{0};
    std::atomic<float> pwrIn{0}, fwd{0}, refl{0}, pwrPeak{0};
    std::atomic<uint16_t> rawPwrIn{0}, rawFwd{0}, rawRefl{0};
    std::atomic<float> swr{0};
    std::atomic<float> rawCurrent{0};
    std::atomic<float> temp1{0}, temp2{0};
    std::atomic<int32_t> fanPct{0}, fanPctSent{0};
    // Read once at start, before the link thread runs; only read afterwards.
    std::vector<FanRow> fanTab;
    std::atomic<int32_t> fanRows{0};
    // Alarm codes whose actions ran while faults were muted (bit n for code n).
    std::atomic<uint32_t> tempAlarmMuted{0};

    std::atomic<uint8_t> byPassAmpl{0};
    std::atomic<uint8_t> byPassReq{0};
    std::atomic<int32_t> ampFreq{0};
    LockedText<12> genSettings;

    char lastCmd[2] = {};
    std::atomic<int32_t> lastCmdState{0};
    std::atomic<int32_t> retryTotal{0}, retryCount{0}, cmdFailCount{0};
    std::atomic<uint8_t> mrAck{0};

    AmpCallOuts ampCalls;

    std::atomic<uint8_t> logTempOn{0};
    std::atomic<double> logTempMs{0};
};
