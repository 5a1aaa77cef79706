#pragma once

#include <atomic>
#include <cstdint>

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

    std::atomic<uint32_t> tuneVal{0};
    std::atomic<int32_t> tuneC{0};
    std::atomic<int32_t> tuneL{0};
    std::atomic<uint8_t> tuneMode{0};
};
