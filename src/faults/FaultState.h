#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// One fault code's definition: its flag bits and its two-line text.
struct FaultDef {
    uint8_t flags = 0;
    char line1[30] = {};
    char line2[30] = {};
};

constexpr int kFaultCodes = 25;

// Bits of faultFlags.
constexpr uint8_t kFaultFlagProtection = 0x01;  // a protection fault is active
constexpr uint8_t kFaultFlagResetSent = 0x02;   // a protection reset was sent
constexpr uint8_t kFaultFlagTemporary = 0x04;   // temporary warnings are listed

// Fields of the fault manager. faultMut guards faultList, faultCount and faultTab (line 2 of
// some faults is rewritten while the panel reads it); it is held only inside the fault
// functions.
struct FaultState {
    std::atomic<uint8_t> faultFlags{0};
    int32_t faultList[kFaultCodes] = {};
    int32_t faultCount = 0;
    FaultDef faultTab[kFaultCodes];
    std::atomic<uint8_t> errRecovery{0};
    std::atomic<uint8_t> faultMute{0};
    std::mutex faultMut;
};

// A consistent copy of the listed faults with their texts, for drawing.
struct FaultListCopy {
    int count = 0;
    int32_t codes[kFaultCodes] = {};
    FaultDef defs[kFaultCodes];  // defs[i] belongs to codes[i]
};

inline FaultListCopy CopyFaultList(FaultState& faults) {
    std::lock_guard lock(faults.faultMut);
    FaultListCopy copy;
    copy.count = faults.faultCount;
    for (int i = 0; i < copy.count; ++i) {
        copy.codes[i] = faults.faultList[i];
        if (copy.codes[i] >= 0 && copy.codes[i] < kFaultCodes) {
            copy.defs[i] = faults.faultTab[copy.codes[i]];
        }
    }
    return copy;
}
