#include "reach/ReachTune.h"

#include <string>

#include "amp/Decode.h"
#include "amp/LinearCommands.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "sim/amp/AmpModel.h"
#include "sim/amp/AmpProtocol.h"
#include "support/TestStation.h"
#include "tuner/AutoTune.h"
#include "tuner/TuneMemory.h"

namespace {

// The tune under way, for the wrapper of the search's step.
ReachRun* current = nullptr;
int keyAtReadings = 0;

// The first step that records a reading.
constexpr int32_t kFirstReadingStep = 3;
constexpr int32_t kLastSweepStep = 12;

// The link's call into the search, noting each call that records a reading and its word.
void notingTuneTask(Works& works) {
    if (works.cmdBurst == 0 && works.tuneState == 1 && works.tuneStep >= kFirstReadingStep) {
        ++current->readings;
        if (works.tuneStep <= kLastSweepStep) ++current->searchReadings;
        current->path.push_back(works.tuneVal);
    }
    TuneTask(works);
    if (keyAtReadings > 0 && current->readings == keyAtReadings && works.tuneState != 0) {
        GoTune(works);
    }
}

class ModelLink {
  public:
    ModelLink(const ReachLoad& load, const ReachOptions& options) {
        Works& w = station.works();
        w.running = 1;
        InitFaultTable(w);
        w.faultMute = 0;
        w.ampCalls.TuneTask = notingTuneTask;
        w.tuneFlags = kTuneFlagEnabled;
        w.SWRescAutoTune = options.target;
        w.AutoTuneMaxCicli = static_cast<uint8_t>(options.maxCicli);
        w.tuneRefine = options.refine ? 1 : 0;
        w.NumBanco = 1;
        w.antenna = 0;
        w.freq = load.hz;
        w.trxTx = 1;
        model.tunerLoad = true;
        model.antennas[0] = load.kind;
        model.fixedLoad = load.fixed;
        model.fixedImpedance = load.z;
        model.antenna = 1;
        model.frequency = load.hz;
        model.standby = false;
        // A tuning carrier of 6 W: at most 6 W reflected, below the trip of the default
        // reflected-power threshold.
        model.drive = 0.5f;
        linearProcessStatus = kLinkStatusPoll;
    }

    void exchange() {
        Works& w = station.works();
        const int state = linearProcessStatus;
        LinearCommand command;
        if (!BuildLinearCommand(w, state, command)) {
            linearProcessStatus = kLinkStatusPoll;
            return;
        }
        const std::string text(command.text, command.length);
        if (text == "ST;") model.step(0.035);
        bool parked = false;
        std::string answer = SimAnswer(model, text, parked);
        if (answer.empty()) answer = SimRefusal(text);
        AfterLinearCommand(w, state, command);
        linearProcessStatus = kLinkStatusPoll;
        DecodeCatCmd(w, answer.c_str(), static_cast<int>(answer.size()) + 2);
    }

    TestStation station;
    AmpModel model;
};

}  // namespace

ReachRun TuneInStation(const ReachLoad& load, const ReachOptions& options) {
    ReachRun run;
    current = &run;
    keyAtReadings = options.keyAtReadings;
    ModelLink link(load, options);
    Works& w = link.station.works();
    for (int i = 0; i < 4; ++i)
        link.exchange();  // the link is polling
    if (StartAutotune(w)) {
        // Every reading takes two exchanges (the word, the status); the limit is 600.
        for (int guard = 0; w.tuneState != 0 && guard < 5000; ++guard)
            link.exchange();
    }
    for (int i = 0; i < 4; ++i)
        link.exchange();  // the best word goes out
    run.word = link.model.tunerWord;
    run.swr = SwrOfSetting(load, DecodeTunerWord(run.word));
    run.stored = !link.station.readFile("/opt/set/atu_ant1_b1.txt").empty();
    run.limitFault = ExistError(w, kFaultTuneTimeout) || ExistError(w, kFaultTuneSwr);
    run.maxSwrFault = ExistError(w, kFaultTuneMaxSwr) != 0;
    run.ended = w.tuneState == 0;
    run.toReceive = (w.tuneFlags & kTuneFlagToRx) != 0;
    current = nullptr;
    return run;
}
