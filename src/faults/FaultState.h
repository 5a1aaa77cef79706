#pragma once

#include <atomic>
#include <cstdint>

// Fields of the fault manager.
struct FaultState {
    std::atomic<uint8_t> faultFlags{0};
    int32_t faultList[25] = {};
    int32_t faultCount = 0;
    std::atomic<uint8_t> errRecovery{0};
    std::atomic<uint8_t> faultMute{0};
};
