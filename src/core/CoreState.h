#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/CommandQueue.h"
#include "core/UnreadableFiles.h"

class SetupRecord;

// Fields of the station core: the run flag, the version, the amplifier command queue and the
// settings that the setup file keeps as numbers.
struct CoreState {
    std::atomic<int32_t> running{0};
    // 1 from start-up until the stop has put the end of a search on the wires: the amplifier
    // and transceiver links run on after running drops until the main routine clears it.
    std::atomic<uint8_t> linksHeldForStop{0};
    char swVersion[20] = {};
    SetupRecord* setup = nullptr;

    // Command queue (CommandQueue.h): many threads append, only the amplifier link takes;
    // cmdMut guards the ring, its two cursors and the count.
    std::mutex cmdMut;
    int32_t cmdRing[kCmdRingSize] = {};
    int32_t cmdRd = 0;
    int32_t cmdWr = 0;
    int32_t cmdPending = 0;  // 0..kCmdRingSize: tells a full ring from an empty one
    bool cmdSlotOrdinary[kCmdRingSize] = {};  // the slot's command is not a protection command
    int32_t cmdOrdinaryPending = 0;           // 0..kCmdRingSize - kCmdProtectionReserve
    std::atomic<int32_t> cmdRefused{0};       // appends refused because the queue was full

    std::atomic<int32_t> AudioCompress{0};
    std::atomic<uint8_t> TempMode{0};
    std::atomic<uint8_t> EnablePwrPeak{0};
    std::atomic<uint8_t> FreqSensIn{0};
    std::atomic<int32_t> FreqPeriodTime{0};
    std::atomic<uint8_t> ViewTimeStr{0};
    std::atomic<uint8_t> ViewTemp{0};
    std::atomic<float> MaxTemperature{0};
    std::atomic<float> MaxTemperature2{0};
    std::atomic<uint8_t> PowerUnits{0};
    std::atomic<uint8_t> SaveScreenIdx{0};
    std::atomic<int32_t> MaxTempAllowed{0};
    std::atomic<int32_t> PSpar1{0}, PSpar2{0}, PSpar3{0}, PSpar4{0};
    std::atomic<int32_t> GMpar1{0}, GMpar2{0};
    std::atomic<int32_t> Isteresi1{0}, Isteresi2{0};
    std::atomic<double> OffsetPlot{0};
    std::atomic<uint8_t> EnableDebug{0};
    std::atomic<uint8_t> EnableLOGTemp{0};

    UnreadableFiles unreadableFiles;
};

// Whether the amplifier and transceiver links go on: while the station runs, and at the stop
// until the last commands of a search's end are out.
inline bool LinksRun(const CoreState& core) {
    return core.running != 0 || core.linksHeldForStop != 0;
}
