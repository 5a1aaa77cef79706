#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "amp/Temperature.h"
#include "bands/Bands.h"
#include "bands/Selection.h"
#include "core/CommandQueue.h"
#include "core/SettingsCommit.h"
#include "core/Setup.h"
#include "core/SetupRecord.h"
#include "core/StartupCommands.h"
#include "core/Threads.h"
#include "core/Works.h"
#include "display/Fb.h"
#include "display/Png.h"
#include "display/TTF.h"
#include "faults/Faults.h"
#include "links/Serial.h"
#include "links/TrxParams.h"
#include "platform/StopSignal.h"
#include "remote/OpusCoders.h"
#include "remote/RemoteControl.h"
#include "station/StartupThreads.h"
#include "station/Station.h"
#include "station/StopSearch.h"
#include "station/WireStation.h"
#include "tuner/AutoTune.h"
#include "tuner/AutoTuneRefine.h"
#include "tuner/TuneMemory.h"
#include "ui/Labels.h"
#include "ui/Menu.h"
#include "ui/Network.h"

namespace {

bool flagIs(const Works& works, int position, char value) {
    return works.setup->is(position, value);
}

bool anyRemoteFlag(const Works& works) {
    namespace p = setup_pos;
    for (int position : {p::EnableWrite, p::EnableRead, p::EnableCAT, p::EnableFFT}) {
        if (flagIs(works, position, '1')) return true;
    }
    return false;
}

// Loads a picture into the background and shows it.
void showPicture(Works& works, const char* name) {
    works.imageName.set(name);
    getPng(works);
    fbSetBack(works.fb);
    fbRealize(works.fb);
}

const char* startPicture(const Works& works) {
    return works.powerModel == '1' ? "start120" : "start";
}

// Without a screen the unit runs on: the amplifier stays protected and every drawing step
// has no target. fbInit has logged why.
void openScreen(Works& works) {
    if (works.fb != nullptr) return;
    works.fbOwner = fbInit(works);
    works.fb = works.fbOwner.get();
}

void joinStationThread(Works& works, StationThread& thread, bool condition, const char* line) {
    // A thread that ended by itself when its flag dropped is reaped too, without its line.
    if (!thread.joinable()) return;
    thread.join();
    if (condition && line != nullptr) LogPrintf(*works.sys.log, kLogInfo, "%s", line);
}

}  // namespace

void StartStation(Works& works) {
    namespace p = setup_pos;
    Log& log = *works.sys.log;
    Clock& clock = *works.sys.clock;

    openScreen(works);
    StepTune1 = 8;
    CntIP = 3;
    CntDNS = 3;
    CntNetMask = 3;
    CntGateway = 3;

    // A power cut may have stopped a write of several settings files (a bank copy or reset)
    // or of one: it is finished or undone before any of them is read.
    RecoverSettingsFolder(works);
    RemoveLeftoverLanFile(works);
    ReadConfigFile(works);
    InitMicroCmd(works);
    ReadVentolaFile(works);
    LoadTabFiltri(works);
    readSetup(works, SetupMoment::StartUp);
    ReadTuneRefine(works);
    // The setup read starts from the defaults of the whole record, thresholds included; the
    // start-up list's command 22, queued above, is built when sent and must carry the
    // thresholds of the config row of the frequency.
    PutThresholdsInForce(works, works.freq);
    // The fault texts and flags must be in place before the link can raise a fault: a fault
    // added with an empty definition would not trip the protection path.
    InitFaultTable(works);
    LoadAllBankTable(works, works.NumBanco);
    ErrPrintf(log, "ModeWorkIdx %i \n", works.ModeWorkIdx.load());
    // A unit without its network file runs on with 0.0.0.0; the reader has said why.
    ReadLanParam(works);
    LoadStationFonts(works);

    // Held before any link starts, so that none can see running drop before the stop has put
    // a search's end on its wire.
    works.linksHeldForStop = 1;
    StartThreadGPIO(works);
    StartThreadLinear(works);
    clock.sleepMs(1000);
    waitZIB = 5;
    works.lastKeyTime = clock.wallTime();
    showPicture(works, startPicture(works));

    startInitThread = 1;
    thInit.start(LoadThread, works);
    clock.sleepMs((waitZIB + 1) * 1000);
    startInitThread = 0;
    thInit.join();

    thAggFw.start(AggFWThread, works);
    showPicture(works, "statusB");
    InitMenuVesk(works);
    LoadButtons(works);

    TrxParams trx{};
    getParameters(trx, works);
    works.freq = trx.freqActive;

    if (works.AudioCompress > 0) CreateOpusCoders(works);
    if (flagIs(works, p::EnableKeyb, '1')) thrKey.start(works.entries.keyb, works);
    StartThreadSoket(works);
    StartThreadZIB(works);
    if (anyRemoteFlag(works)) {
        StartThreadCommRemote(works);
        works.remoteMode = 1;
    }
    StartThreadCATserial(works);
    if (flagIs(works, p::EnableTime, '1')) thrTime.start(works.entries.timer, works);
}

void WaitWhileRunning(Works& works) {
    while (works.running != 0) {
        if (StopRequested()) {
            works.running = 0;
            break;
        }
        works.sys.clock->sleepMs(1000);
    }
}

void StopStation(Works& works) {
    namespace p = setup_pos;
    Log& log = *works.sys.log;
    ErrPrintf(log, "Close..\n");
    // The refresh paints every frame: it ends (within a pass) before the closing screen is
    // drawn, or its last frame would share the pictures with it and cover it.
    joinStationThread(works, thrTime, flagIs(works, p::EnableTime, '1'),
                      "Zadadedidezu joined Time end");
    // With the refresh gone no search can start or be asked a carrier by it; the links run on
    // until the end of a running search is out on both wires, then see the stop.
    EndSearchBeforeStop(works);
    showPicture(works, "start");
    fbSetBack(works.fb);
    // At 330 the message would run past the right edge and wrap onto the next row.
    const char* closing = "Error! Close Program! Restart hw.";
    putString(9, std::min(330, 790 - getStringSpace(9, closing)), 400, closing, 255, 255, 255,
              works.fb);
    fbRealize(works.fb);
    works.sys.clock->sleepMs(2000);
    LogPrintf(log, kLogInfo, "Zadadedidezu operations end");

    const struct {
        StationThread& thread;
        bool condition;
        const char* line;
    } joins[] = {
        {thrKey, flagIs(works, p::EnableKeyb, '1'), "Zadadedidezu joined Key end"},
        {thrFFT, flagIs(works, p::EnableFFT, '1'), "Zadadedidezu joined FFT end"},
        {thrLeggi, flagIs(works, p::EnableRead, '1'), nullptr},
        {thrScrivi, flagIs(works, p::EnableWrite, '1'), nullptr},
        {thrWsock, !flagIs(works, p::WebSocket, '0'), "Zadadedidezu joined Wsocket end"},
        {thrCat, flagIs(works, p::EnableCAT, '1'), "Zadadedidezu joined Cat end"},
        {thrCatSer, flagIs(works, p::CatSerialPoll, '1'), "Zadadedidezu joined CatSerial end"},
        {thrSer, flagIs(works, p::SerialLink, '1'), "Zadadedidezu joined Serial end"},
        {thrLin, flagIs(works, p::EnableLinear, '1'), "Zadadedidezu joined Linear end"},
        {thrTime, flagIs(works, p::EnableTime, '1'), "Zadadedidezu joined Time end"},
        {thrGPIO, flagIs(works, p::EnableGPIO, '1'), "Zadadedidezu joined GPIO end"},
    };
    for (const auto& j : joins)
        joinStationThread(works, j.thread, j.condition, j.line);
    thAggFw.join();

    // The coders made at start go whatever a setup read at run time did to AudioCompress.
    if (works.opusEnc != nullptr || works.opusDec != nullptr) DestroyOpusCoders(works);
    ErrPrintf(log, "Closed!\n");
}

int RunStation(Platform& platform, const StationObserver& observer) {
    Log& log = *platform.log;
    ErrPrintf(log, "START Main ----------------------------------------------------------------\n");
    LogAndErrPrintf(log, kLogInfo, ErrEnd::Newline, "ZIB YOP version %s", kVersionText);

    auto objects = std::make_unique<StationObjects>();
    auto works = std::make_unique<Works>(platform);
    std::strncpy(works->swVersion, kVersionText, sizeof works->swVersion - 1);
    WireStationRecord(*works, *objects);
    works->mrAck = 0;
    InitGlobalVar(*works);

    StartStation(*works);
    if (observer) observer(works.get());
    WaitWhileRunning(*works);
    if (observer) observer(nullptr);
    StopStation(*works);
    return 0;
}
