// The search against the simulated tuner and antennas, with the link's exchanges carried
// out in the test's own thread: every command goes to the model and every answer through the
// unit's reply decoder. Prints, per load, what the search reached and the best the whole grid
// of C, L and network holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "amp/Decode.h"
#include "amp/LinearCommands.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "sim/amp/AmpModel.h"
#include "sim/amp/AmpProtocol.h"
#include "sim/amp/TunerModel.h"
#include "support/TestStation.h"
#include "tuner/AutoTune.h"
#include "tuner/TuneMemory.h"

namespace {

int readingsUsed = 0;

// The link's call into the search, counting the calls that record a reading.
void countingTuneTask(Works& works) {
    if (works.cmdBurst == 0 && works.tuneStep >= 3 && works.tuneState == 1) ++readingsUsed;
    TuneTask(works);
}

struct Outcome {
    int readings = 0;
    double swr = 0;  // of the word in force at the end, on the model
    uint32_t word = 0;
    bool stored = false;
};

class ModelLink {
  public:
    ModelLink(AntennaKind kind, int32_t hz, float target) {
        Works& w = station.works();
        w.running = 1;
        InitFaultTable(w);
        w.faultMute = 0;
        // The search's step is wrapped so that the readings it takes can be counted.
        w.ampCalls.TuneTask = countingTuneTask;
        w.tuneFlags = kTuneFlagEnabled;
        w.SWRescAutoTune = target;
        w.NumBanco = 1;
        w.antenna = 0;
        w.freq = hz;
        w.trxTx = 1;
        model.tunerLoad = true;
        model.antennas[0] = kind;
        model.antenna = 1;
        model.frequency = hz;
        model.standby = false;
        // A tuning carrier of 6 W: at most 6 W reflected, below the trip of the default
        // reflected-power threshold.
        model.drive = 0.5f;
        linearProcessStatus = kLinkStatusPoll;
    }

    // One command of the link's state machine and its answer through the decoder.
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

    Outcome run() {
        Works& w = station.works();
        readingsUsed = 0;
        for (int i = 0; i < 4; ++i)
            exchange();  // the link is polling
        EXPECT_TRUE(StartAutotune(w));
        int guard = 0;
        while (w.tuneState != 0 && ++guard < 5000)
            exchange();
        EXPECT_EQ(w.tuneState, 0);
        for (int i = 0; i < 4; ++i)
            exchange();  // the best word goes out
        Outcome o;
        o.readings = readingsUsed;
        o.word = model.tunerWord;
        o.swr = SwrOn50(TunerInputImpedance(DecodeTunerWord(o.word),
                                            AntennaImpedance(model.antennas[0], model.frequency),
                                            model.frequency));
        o.stored = !station.readFile("/opt/set/atu_ant1_b1.txt").empty();
        return o;
    }

    TestStation station;
    AmpModel model;
};

struct GridBest {
    double swr = 1e9;
    TunerSetting at;
};

// Every C, L of the networks firstMode..lastMode (3 is the bypass, one point).
GridBest bruteForce(std::complex<double> load, int32_t hz, int firstMode = 1, int lastMode = 3) {
    GridBest best;
    for (int mode = firstMode; mode <= lastMode; ++mode) {
        const int steps = mode == 3 ? 1 : 512;
        for (int c = 0; c < steps; ++c) {
            for (int l = 0; l < steps; ++l) {
                const TunerSetting s{c, l, mode};
                const double swr = SwrOn50(TunerInputImpedance(s, load, hz));
                if (swr < best.swr) best = {swr, s};
            }
        }
    }
    return best;
}

TEST(TunerModel, TheSimulatorReadsTheWordAsTheUnitWritesIt) {
    TestStation station;
    Works& w = station.works();
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t word = random() & 0x00FFFFFEu;
        const TunerSetting s = DecodeTunerWord(word);
        ASSERT_EQ(s.c, DecodeCapacitaFromTuneval(word)) << std::hex << word;
        ASSERT_EQ(s.l, DecodeInduttanzaFromTuneval(word)) << std::hex << word;
        ASSERT_EQ(s.mode, DecodeModoFromTuneval(w, word)) << std::hex << word;
    }
    // And what the unit's setters write comes back.
    for (int mode : {1, 2}) {
        for (int v : {0, 1, 5, 255, 256, 510, 511}) {
            w.tuneVal = 0;
            SetC(w, v);
            SetI(w, 511 - v);
            SetMode(w, mode);
            const TunerSetting s = DecodeTunerWord(w.tuneVal);
            EXPECT_EQ(s.c, v);
            EXPECT_EQ(s.l, 511 - v);
            EXPECT_EQ(s.mode, mode);
        }
    }
}

TEST(TunerModel, ANetworkMatchesWhatItShouldAndBypassShowsTheAntenna) {
    const int32_t hz = 10120000;
    const auto load = AntennaImpedance(AntennaKind::kDipole, hz);  // about 98 + j362 Ω
    EXPECT_GT(load.real(), 50.0);
    EXPECT_GT(load.imag(), 0.0);
    EXPECT_GT(SwrOn50(TunerInputImpedance({0, 0, 3}, load, hz)), 10.0);
    // Shunt C across the antenna then series L: about 98 pF and 4.1 µH by hand.
    const double swr = SwrOn50(TunerInputImpedance({9, 82, 2}, load, hz));
    EXPECT_LT(swr, 1.3);
    // Capacitor first cannot bring a resistance above 50 Ω down to 50 Ω.
    EXPECT_GT(bruteForce(load, hz, 1, 1).swr, 1.5);
    EXPECT_LT(bruteForce(load, hz, 2, 2).swr, 1.1);
}

TEST(TunerModel, TheAmplifierReportsTheNetworksSwrAndTripsOnItAtPower) {
    AmpModel m;
    m.tunerLoad = true;
    m.antenna = 3;  // the long wire
    m.frequency = 18100000;
    m.standby = false;
    m.drive = 2;            // 24 W forward
    m.tunerWord = 0x10000;  // bypass: the wire's 1601 - j1127 Ω
    EXPECT_GT(m.outputSwr(), 30.0f);
    m.step(0.01);
    EXPECT_TRUE(m.stat1() & 0x02);  // reflected counts above the threshold
    m.clearProtections();
    // Shunt C 2, series L 49, inductor first: the grid's best point.
    TestStation station;
    Works& w = station.works();
    SetC(w, 2);
    SetI(w, 49);
    SetMode(w, 2);
    const uint32_t word = w.tuneVal;
    m.tunerWord = word;
    EXPECT_LT(m.outputSwr(), 1.4f);
    m.step(0.01);
    EXPECT_FALSE(m.stat1() & 0x02);
    const float rho = (m.outputSwr() - 1) / (m.outputSwr() + 1);
    EXPECT_NEAR(m.reflectedW(), rho * rho * m.forwardW(), 1e-4);
    // The fixed load of the older scripts still works.
    m.tunerLoad = false;
    m.loadSwr = 3;
    EXPECT_FLOAT_EQ(m.outputSwr(), 3.0f);
}

// What the search reached on each load when this table was written: the readings it used and
// the SWR of the word it left in force. A search that needs more readings or ends higher
// than these by more than the margins below has got worse.
struct LoadFigures {
    AntennaKind kind;
    int32_t hz;
    float target;  // SWRescAutoTune: 0 searches to the end
    int readings;
    double swr;
};

constexpr LoadFigures kToday[] = {
    {AntennaKind::kShortVertical, 7100000, 1.5f, 98, 2.7258},
    {AntennaKind::kShortVertical, 7100000, 0.0f, 98, 2.7258},
    {AntennaKind::kShortVertical, 14200000, 1.5f, 48, 1.6466},
    {AntennaKind::kShortVertical, 14200000, 0.0f, 48, 1.6466},
    {AntennaKind::kDipole, 3600000, 1.5f, 157, 2.4287},
    {AntennaKind::kDipole, 3600000, 0.0f, 157, 2.4287},
    {AntennaKind::kDipole, 10120000, 1.5f, 115, 2.3719},
    {AntennaKind::kDipole, 10120000, 0.0f, 115, 2.3719},
    {AntennaKind::kDipole, 21200000, 1.5f, 27, 1.1638},
    {AntennaKind::kDipole, 21200000, 0.0f, 42, 1.1638},
    {AntennaKind::kLongWire, 14100000, 1.5f, 13, 1.3003},
    {AntennaKind::kLongWire, 14100000, 0.0f, 53, 1.2595},
    {AntennaKind::kLongWire, 18100000, 1.5f, 92, 18.0638},
    {AntennaKind::kLongWire, 18100000, 0.0f, 92, 18.0638},
    {AntennaKind::kLongWire, 28500000, 1.5f, 43, 2.1907},
    {AntennaKind::kLongWire, 28500000, 0.0f, 43, 2.1907},
};

// Room above today's figures: 2 % of the SWR, and a tenth of the readings plus two.
constexpr double kSwrMargin = 1.02;
int readingsCeiling(int today) {
    return today + today / 10 + 2;
}

TEST(TunerModel, TheSearchOnEachLoadAgainstTheWholeGrid) {
    std::printf(
        "| antenna | MHz | load (ohm) | target | readings | SWR reached | word | grid best "
        "(C, L, mode) |\n|---|---|---|---|---|---|---|---|\n");
    for (const LoadFigures& load : kToday) {
        SCOPED_TRACE(testing::Message()
                     << AntennaName(load.kind) << " " << load.hz << " " << load.target);
        const auto z = AntennaImpedance(load.kind, load.hz);
        const GridBest best = bruteForce(z, load.hz);
        ModelLink link(load.kind, load.hz, load.target);
        const Outcome o = link.run();
        const TunerSetting s = DecodeTunerWord(o.word);
        std::printf(
            "| %s | %.2f | %.0f%+.0fj | %.1f | %d | %.4f | C %d L %d M %d | %.3f (%d, "
            "%d, %d) |\n",
            AntennaName(load.kind), load.hz / 1e6, z.real(), z.imag(), load.target, o.readings,
            o.swr, s.c, s.l, s.mode, best.swr, best.at.c, best.at.l, best.at.mode);
        // The search ends on a network word and can never beat the whole grid.
        EXPECT_TRUE(s.mode == 1 || s.mode == 2);
        EXPECT_GE(o.swr, best.swr - 1e-9);
        EXPECT_GT(o.readings, 0);
        // Nor may it end worse, or take longer, than it did.
        EXPECT_LE(o.swr, load.swr * kSwrMargin);
        EXPECT_LE(o.readings, readingsCeiling(load.readings));
        // What it stores is exactly what it leaves in force, unless it was above 6.
        EXPECT_EQ(o.stored, o.swr <= 6.0 + 0.05);
    }
}

}  // namespace
