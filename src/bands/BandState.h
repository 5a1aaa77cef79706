#pragma once

#include <atomic>
#include <cstdint>

// Fields of bands, antennas and banks, and of the frequency-driven selection.
struct BandState {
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
};
