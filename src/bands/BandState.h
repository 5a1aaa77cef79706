#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// One band of the band table with its switches.
struct AntennaRow {
    char band[8] = {};      // name, at most 7 characters
    int32_t freqLow = 0;    // Hz, inclusive
    int32_t freqHigh = 0;   // Hz, inclusive
    uint8_t ampEnable = 0;  // 1 amplifier in line, 0 standby
    uint8_t ant = 0;        // antenna 1..3; 0 leaves the antenna as it is
    uint8_t atuBypass = 0;  // 1 tuner bypassed, 0 tuner from its memory
    uint8_t att = 0;        // input attenuator step 0..3
    float pwr = 0;          // power figure of the band, shown and stored only
};

constexpr int kBandRows = 11;

// Names and limits of the eleven bands of the default table.
struct DefaultBand {
    const char* band;
    int32_t freqLow, freqHigh;
};
inline constexpr DefaultBand kDefaultBands[kBandRows] = {
    {"160m", 1800000, 2000000},  {"80m", 3500000, 4000000},   {"60m", 5330500, 5450000},
    {"40m", 7000000, 7300000},   {"30m", 10100000, 10150000}, {"20m", 14000000, 14350000},
    {"17m", 18068000, 18168000}, {"15m", 21000000, 21450000}, {"12m", 24890000, 24990000},
    {"10m", 28000000, 29700000}, {"6m", 50000000, 54000000},
};

// A default row: amplifier in standby, antenna 1, tuner bypassed, no attenuation.
inline AntennaRow DefaultAntennaRow(int row) {
    AntennaRow r;
    const DefaultBand& d = kDefaultBands[row];
    for (int i = 0; d.band[i] != '\0' && i < 7; ++i)
        r.band[i] = d.band[i];
    r.freqLow = d.freqLow;
    r.freqHigh = d.freqHigh;
    r.ant = 1;
    r.atuBypass = 1;
    return r;
}

// One row of config.txt: power calibration and protection thresholds from freqLow up to the
// next row's freqLow.
struct ConfigRow {
    uint32_t freqLow = 0;
    uint32_t freqAux = 0;
    float kFwd = 0, kRefl = 0, kPwin = 0, kReflFwd = 0;
    float maxPwin = 0, maxCorrente = 0, maxRefl = 0, maxFwd = 0;
    int32_t tunePresetL[5] = {};
    int32_t tunePresetC[5] = {};
    int32_t step = 0;
};

// One band filter range of filter.txt; row k drives filter bit k.
struct FilterRow {
    uint32_t freqLow = 0;
    uint32_t freqHigh = 0;
    uint8_t enabled = 0;  // 1 = in use
};

constexpr int kFilterRows = 8;

struct Works;

// Calls from the selection pass into the panel, built above it; an empty one is skipped.
struct BandCallOuts {
    void (*SetMainKeyLabel)(Works&, int key, const char* text) = nullptr;  // main, lower line
    void (*LabelByPassVesk)(Works&, const char* text) = nullptr;  // tune screen, key 5 lower line
    void (*SetAttenuatorLabel)(Works&) = nullptr;                 // main, key 2 lower line
};

// Fields of bands, antennas and banks, and of the frequency-driven selection.
struct BandState {
    BandState() {
        for (int row = 0; row < kBandRows; ++row)
            tabAntenna[row] = DefaultAntennaRow(row);
    }

    std::atomic<int32_t> freq{0};
    std::atomic<int32_t> lastFreq{0};
    std::atomic<int32_t> antenna{0};
    std::atomic<uint8_t> Attenuator{0};
    std::atomic<uint8_t> attSel{0};
    std::atomic<int32_t> tsPwin{0}, tsFwd{0}, tsRefl{0}, tsCorrente{0};
    std::atomic<int32_t> confRow{0};
    std::atomic<int32_t> ModeWorkIdx{0};
    std::atomic<int32_t> NumBanco{0};
    std::atomic<int32_t> MAXbank{0};
    std::atomic<int32_t> bandRow{0};
    std::atomic<int32_t> editRow{0};
    std::atomic<int32_t> editCol{0};
    std::atomic<uint8_t> filterCode{0};

    // The band table of the current bank. Loads, edits and the selection pass on other
    // threads meet here: tabAntennaMut guards the rows, the count and every change of bandRow
    // that belongs to a load or a pass, and is held only while rows are copied in or out.
    std::mutex tabAntennaMut;
    AntennaRow tabAntenna[kBandRows];
    int32_t tabAntennaCount = 0;

    // The calibration and threshold rows of config.txt. The link reads them on every status
    // reply and the selection pass on every change; confMut guards both fields, held only while
    // rows are swapped in or looked up.
    std::mutex confMut;
    std::vector<ConfigRow> confTab;
    std::atomic<int32_t> confRows{0};
    FilterRow tabFiltri[kFilterRows];

    BandCallOuts bandCalls;
};
