#pragma once

#include "amp/AmpState.h"
#include "bands/BandState.h"
#include "core/CoreState.h"
#include "core/Threads.h"
#include "display/DisplayState.h"
#include "faults/FaultState.h"
#include "links/LinkState.h"
#include "platform/Platform.h"
#include "remote/RemoteState.h"
#include "tuner/TunerState.h"
#include "ui/PanelState.h"

// The station record: one per process, created by the main routine and handed by reference to
// every thread. Each subsystem declares its own fields in its folder; they are joined here so
// that every field keeps its own name (works.fwd, works.tuneVal) and its owner stays visible
// from the include path. The record never moves or copies: threads keep its address.
struct Works : CoreState,
               AmpState,
               FaultState,
               TunerState,
               BandState,
               DisplayState,
               PanelState,
               LinkState,
               RemoteState {
    explicit Works(Platform& platform) : sys(platform) {}
    Works(const Works&) = delete;
    Works& operator=(const Works&) = delete;

    Platform& sys;
    ThreadEntries entries;
};

// Process-wide values of the panel and meters, outside the record.
extern std::atomic<double> TIME_LONG_PRESS;
extern std::atomic<int32_t> number_ofStep_meter_FWD;
extern std::atomic<int32_t> number_ofStep_meter_REFL;
extern std::atomic<int32_t> number_ofStep_meter_SWR;
extern std::atomic<int32_t> number_ofStep_meter_PW;
extern std::atomic<int32_t> fattoremedia;
extern std::atomic<double> PeakDecrement;
extern std::atomic<int32_t> PeakDecrementTime;
extern std::atomic<int32_t> TimerPeakSec;
// Amplifier link state and its silence counter; the link thread owns both.
extern std::atomic<int32_t> linearProcessStatus;
extern std::atomic<int32_t> counterrortimeout;

// Writes every default of the record and of the globals above (not the two of the link): the
// command queue, the fault list, the tables and the pointers are left as they are.
void InitGlobalVar(Works& works);
// The part of InitGlobalVar that the setup file sets: the defaults of every setting and of the
// values derived from one (audioFrames), nothing of the process, links, faults or tuner.
void InitSettingVars(Works& works);

// Set by the main routine before the tables are read: the tune memory's step, and the octet
// cursors of the network settings editor.
extern std::atomic<int32_t> StepTune1;
extern std::atomic<int32_t> CntIP, CntDNS, CntNetMask, CntGateway;
