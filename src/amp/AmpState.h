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

// The amplifier link's state numbers. A command's number is also the state that sends it,
// so one number names both what other threads queue and what the link does next; the texts
// of the commands are built in LinearCommands.cpp. The kLink states are the link's own: its
// two polls, the reply wait and decode, and the parked link. Numbers not listed do nothing.
enum LinearCmd : int32_t {
    kCmdReadVersion = 0,           // "VSM;"
    kLinkStatusPoll = 1,           // "ST;"
    kLinkWaitReply = 2,            // waiting for the reply
    kLinkDecode = 3,               // decoding the reply
    kCmdAntenna = 7,               // "SA%d;"
    kLinkFrequencyPoll = 8,        // "FM;"
    kCmdFrequency = 9,             // "FA%011lu;"
    kCmdReadTunerWord = 10,        // "MT;"
    kCmdTunerWord = 11,            // "MT1%08X;" with tuneVal
    kCmdFreqSensor = 12,           // "FS%01d%04d;"
    kCmdClearProtections = 13,     // "CPFFFF;"
    kCmdAttenuator = 14,           // attenuator step Attenuator
    kCmdAttenuatorTune = 15,       // attenuator step AttenuatorTune
    kCmdAttenuatorMax = 16,        // attenuator step 3
    kCmdProtectionOff = 17,        // "MP0;"
    kCmdProtectionOn = 18,         // "MP1;"
    kCmdOperate = 19,              // "AB0;"
    kCmdStandby = 20,              // "AB1;"
    kCmdAnValue = 21,              // "AN%d;"
    kCmdThresholds = 22,           // "TS%04d%04d%04d%04d;"
    kCmdFan = 23,                  // "FN1%03d;"
    kCmdProtectionParams = 24,     // "PS%04d%04d%04d%04d;"
    kCmdTuneRecall = 27,           // "MT1%08X;" with the stored word of this frequency
    kCmdFilter = 28,               // "SF30000%02x;"
    kCmdMicroReset = 30,           // "MR1;", then the link parks
    kLinkParked = 31,              // silent until the process ends
    kCmdMicroResetArm = 32,        // "MR0;": its reply arms the micro-reset fault
    kCmdGenericModeParams = 33,    // "GM%04d%04d;"
    kCmdReadGeneralSettings = 34,  // "GS;"
    kCmdGeneralSettings = 35,      // "GS%s;"
    kCmdReadIdent0 = 36,           // "ER0000;"
    kCmdReadIdent1 = 37,           // "ER0001;"
    kCmdReadIdent2 = 38,           // "ER0002;"
    kCmdTuneBypass = 39,           // "MT1%08X;" with the tuner bypassed
    kCmdTuneClear = 40,            // "MT1%08X;" with the tuner reset
};

// The commands that keep the amplifier safe: protection clear and mode, the attenuator steps
// the tuner and the temperature alarm ask for, standby and operate, the thresholds, the fan,
// the protection parameters and the band filter. The command queue keeps room for them
// (CommandQueue.h), so that a flood of the others cannot make them wait for a slot that never
// comes.
constexpr bool IsProtectionCmd(int32_t command) {
    switch (command) {
        case kCmdClearProtections:
        case kCmdAttenuatorTune:
        case kCmdAttenuatorMax:
        case kCmdProtectionOff:
        case kCmdProtectionOn:
        case kCmdOperate:
        case kCmdStandby:
        case kCmdThresholds:
        case kCmdFan:
        case kCmdProtectionParams:
        case kCmdFilter:
            return true;
        default:
            return false;
    }
}

// The commands after which the amplifier's tuner word is no longer the one in tuneVal: a read
// of the word, and the recall, bypass and reset commands that set it when they are sent.
constexpr bool ChangesTunerWordCmd(int32_t command) {
    return command == kCmdReadTunerWord || command == kCmdTuneRecall || command == kCmdTuneBypass ||
           command == kCmdTuneClear;
}

// Bits of ampStat0, ampStat1 and ampProt, the status bytes of the last status reply.
constexpr uint8_t kAmpStat0CoaxRxTx = 0x01;  // coaxial RX+TX relay: separate receive coax
constexpr uint8_t kAmpStat0Pad2dB = 0x04;    // 2 dB input pad in
constexpr uint8_t kAmpStat0Pad3dB = 0x08;    // 3 dB input pad in
constexpr uint8_t kAmpStat1Transmit = 0x01;
constexpr uint8_t kAmpStat1HighSwr = 0x02;     // high SWR trip
constexpr uint8_t kAmpStat1Protection = 0x04;  // protection still active
constexpr uint8_t kAmpStat1Standby = 0x08;
constexpr uint8_t kAmpProtCauses = 0x1F;       // bits 0..4: I OUT, REFL, FWD, SENS PW, FILTER TX
constexpr uint8_t kAmpProtPwrIn = 0x20;        // input power
constexpr uint8_t kAmpProtBandWarning = 0x40;  // band warning, amplifier in standby
constexpr uint8_t kAmpProtMicroReset = 0x80;

// fanPctSent when the amplifier's fan speed is not known (its micro restarted): any speed of
// the table is then sent at the next status reply.
constexpr int32_t kFanSpeedUnknown = -1;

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
