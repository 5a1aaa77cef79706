// The whole tuning road over a pseudo-terminal: the tune key starts a search, the link runs it
// against the simulated amplifier's tuner and antenna, the result lands in the tune memory
// file, and a selection pass nearby sends it out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "amp/Linear.h"
#include "amp/LinkBench.h"
#include "bands/Bands.h"
#include "bands/Selection.h"
#include "core/CommandQueue.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "sim/amp/AmpController.h"
#include "sim/amp/TunerModel.h"
#include "support/TestStation.h"
#include "tuner/AutoTune.h"
#include "tuner/TuneMemory.h"

namespace {

// The link counts its reply time-out in polls of 1 ms, so this station runs on the real clock.
class TuneWire : public ::testing::Test {
  protected:
    void SetUp() override {
        amplifier.useTunerLoad(true);
        amplifier.withModel([](AmpModel& m) { m.antennas[0] = AntennaKind::kLongWire; });
        ASSERT_TRUE(bench.start());
        bench.threads().start([this] { refreshAndTransceiver(); });
    }
    void TearDown() override { bench.stop(); }

    // The refresh's handshake pass every 10 ms, with the transceiver's side of it played
    // here: "TU120;TX2;" keys a 0.5 W tuning carrier, "RX;" drops it.
    void refreshAndTransceiver() {
        Works& w = *works;
        while (w.running != 0) {
            GestTuneTrx(w);
            if (w.tuneFlags & kTuneFlagCarrier) {
                w.tuneFlags.fetch_and(static_cast<uint8_t>(~kTuneFlagCarrier));
                w.tuneFlags.fetch_or(kTuneFlagCarrierAsked);
                amplifier.transmit(0.5f);
                w.trxTx = 1;
            }
            if (w.tuneFlags & kTuneFlagToRx) {
                w.tuneFlags.fetch_and(static_cast<uint8_t>(~kTuneFlagToRx));
                w.tuneFlags.fetch_or(kTuneFlagSettle);
                amplifier.transmit(0);
                w.trxTx = 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(bench.root() + name) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(bench.root() + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> sentFrom(size_t index) {
        std::vector<std::string> sent;
        const auto all = amplifier.commands();
        for (size_t i = index; i < all.size(); ++i) {
            if (all[i] != "ST;" && all[i] != "FM;") sent.push_back(all[i]);
        }
        return sent;
    }

    // The thresholds command of the selection pass at freq, as it went out.
    std::string passThresholds(int32_t freq) {
        const size_t mark = amplifier.commands().size();
        works->freq = freq;
        SelectionPass(*works);
        waitFor(
            [&] {
                return CmdQueueEmpty(*works) && works->byPassAmpl == 0 &&
                       amplifier.model().frequency == works->freq;
            },
            5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last one sent
        std::string ts;
        for (const std::string& c : sentFrom(mark)) {
            if (c.starts_with("TS")) ts = c;
        }
        return ts;
    }
    // A search with the tune key at a frequency that stays; what went out from its start
    // until the thresholds of before were back on the wire (or a bounded wait ran out).
    std::vector<std::string> searchKeepingTheFrequency(const std::string& before) {
        const size_t mark = amplifier.commands().size();
        GoTune(*works);
        EXPECT_EQ(works->tuneState, 1);
        EXPECT_TRUE(waitFor([&] { return works->tuneState == 0; }, 30000));
        waitFor(
            [&] {
                const auto sent = sentFrom(mark);
                const auto raised = std::find_if(sent.begin(), sent.end(), [](const auto& c) {
                    return c.starts_with("TS4095");
                });
                return raised != sent.end() && std::find(raised, sent.end(), before) != sent.end();
            },
            3000);
        return sentFrom(mark);
    }
    void tableForTheSearch(const std::string& config) {
        Works& w = *works;
        write("/opt/set/config.txt", config);
        write("/opt/set/filter.txt", "7000000 7300000 1\n14000000 14350000 1\n");
        write("/opt/set/antenna_b1.txt",
              "!Zib\n40m 7000000 7300000 1 1 0 0 0.0\n20m 14000000 14350000 1 1 0 0 0.0\n");
        ReadConfigFile(w);
        LoadTabFiltri(w);
        ASSERT_EQ(LoadTabConfig(w, 1), 1);
        w.ModeWorkIdx = 1;
        w.NumBanco = 1;
        w.tuneFlags = kTuneFlagEnabled;
        w.SWRescAutoTune = 1.5f;
        ASSERT_TRUE(amplifier.waitForCommands(2, 3000));
    }

    LinkBench bench;
    Works* works = &bench.works();
    AmpController& amplifier = bench.amp();
};

TEST_F(TuneWire, TheTuneKeySearchesStoresAndANearbyPassRecallsIt) {
    Works& w = *works;
    write("/opt/set/filter.txt", "14000000 14350000 1\n");
    write("/opt/set/antenna_b1.txt", "!Zib\n20m 14000000 14350000 1 1 0 0 0.0\n");
    LoadTabFiltri(w);
    ASSERT_EQ(LoadTabConfig(w, 1), 1);
    w.ModeWorkIdx = 1;
    w.NumBanco = 1;
    w.tuneFlags = kTuneFlagEnabled;
    w.SWRescAutoTune = 1.5f;

    ASSERT_TRUE(amplifier.waitForCommands(2, 3000));
    w.freq = 14100000;
    SelectionPass(w);  // frequency, band row: antenna 1, tuner in, amplifier in line
    ASSERT_TRUE(
        waitFor([&] { return w.byPassAmpl == 0 && amplifier.model().frequency == w.freq; }, 5000));
    const size_t mark = amplifier.commands().size();

    GoTune(w);
    ASSERT_EQ(w.tuneState, 1);
    ASSERT_TRUE(waitFor([&] { return w.tuneState == 0; }, 30000)) << "step " << w.tuneStep;
    // The search ran with the tuning carrier: burst first, then tuner words.
    const auto sent = sentFrom(mark);
    ASSERT_GE(sent.size(), 8u);
    // (The status reply that found the search starting sends the word in force once more.)
    const auto burst = std::find(sent.begin(), sent.end(), std::string("MP1;"));
    ASSERT_LE(burst - sent.begin(), 1);
    ASSERT_GE(sent.end() - burst, 5);
    EXPECT_EQ(
        std::vector<std::string>(burst, burst + 5),
        (std::vector<std::string>{"MP1;", "AT00;", "TS4095409515003700;", "CPFFFF;", "MP0;"}));
    EXPECT_GE(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& s) { return s.starts_with("MT1"); }),
              5);
    EXPECT_EQ(ExistError(w, kFaultTuneMaxSwr), 0);
    EXPECT_EQ(ExistError(w, kFaultTuneAborted), 0);

    // The word the amplifier holds now is below the target on the model.
    ASSERT_TRUE(waitFor([&] { return amplifier.model().tunerWord == w.tuneVal; }, 2000));
    const AmpModel model = amplifier.model();
    const double swr =
        SwrOn50(TunerInputImpedance(DecodeTunerWord(model.tunerWord),
                                    AntennaImpedance(AntennaKind::kLongWire, 14100000), 14100000));
    EXPECT_LT(swr, 1.5);
    EXPECT_EQ(DecodeModoFromTuneval(w, model.tunerWord), 1);

    // Stored for bank 1, antenna 1, at the index of 14.1 MHz.
    const uint32_t found = w.tuneVal;
    char line[64];
    std::snprintf(line, sizeof line, "3120 14100000 1 1 %d %d\n",
                  DecodeInduttanzaFromTuneval(found), DecodeCapacitaFromTuneval(found));
    EXPECT_EQ(read("/opt/set/atu_ant1_b1.txt"), line);

    // The handshake settles: the transceiver went back to receive.
    ASSERT_TRUE(
        waitFor([&] { return (w.tuneFlags & ~kTuneFlagCarrierAsked) == kTuneFlagEnabled; }, 5000));

    // Forget the word, reload the memory from its file, move 5 kHz: the pass recalls it.
    w.tuneVal = kTuneModeCL;
    LoadTabAtu(w, 1, 0);
    const size_t before = amplifier.commands().size();
    w.freq = 14105000;
    ASSERT_TRUE(SelectionPassDue(w));
    SelectionPass(w);
    char word[16];
    std::snprintf(word, sizeof word, "MT1%08X;", found);
    ASSERT_TRUE(waitFor(
        [&] {
            const auto s = sentFrom(before);
            return std::find(s.begin(), s.end(), std::string(word)) != s.end();
        },
        5000))
        << word;
    EXPECT_EQ(amplifier.model().tunerWord, found);
    EXPECT_EQ(amplifier.badFrames(), 0);
}

// The search raises the input-power trip to full scale; at a frequency that does not move
// no selection pass follows, so its end must put the row's thresholds back itself.
TEST_F(TuneWire, TheThresholdsOfTheRowAreBackOnTheWireAfterASearch) {
    tableForTheSearch(
        "14000000 14350000 60 3385 10 1716 5 940 -0.005 8 12 15 70 22 95 20 88 0 0 0 0 0 0 8\n"
        "18068000 18168000 60 3380 10 1712 5 936 -0.005 8 12 15 70 15 70 0 0 0 0 0 0 0 0 8\n");
    const std::string row = passThresholds(14100000);
    ASSERT_TRUE(row.starts_with("TS")) << row;
    ASSERT_FALSE(row.starts_with("TS4095")) << row;
    const auto sent = searchKeepingTheFrequency(row);
    const auto raised = std::find_if(sent.begin(), sent.end(),
                                     [](const auto& c) { return c.starts_with("TS4095"); });
    ASSERT_NE(raised, sent.end());
    EXPECT_NE(std::find(raised, sent.end(), row), sent.end()) << row;
    EXPECT_EQ(works->tsPwin, std::stoi(row.substr(2, 4)));
    EXPECT_EQ(amplifier.badFrames(), 0);
}

// Outside every config row no pass would ever send thresholds again: the end sends those that
// were in force before the search.
TEST_F(TuneWire, OutsideEveryRowTheThresholdsOfBeforeTheSearchGoOutAgain) {
    tableForTheSearch(
        "7000000 7300000 60 3398 10 1725 5 946 -0.006 8 12 15 70 82 120 80 116 78 112 0 0 0 0 8\n"
        "7300000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    const std::string before = passThresholds(7100000);
    ASSERT_TRUE(before.starts_with("TS")) << before;
    ASSERT_FALSE(before.starts_with("TS4095")) << before;
    EXPECT_EQ(passThresholds(14100000), "");  // no row: the thresholds of 7.1 MHz stay
    ASSERT_EQ(works->confRow, 0);
    works->AutoTuneMaxCicli = 4;  // the readings mean little without a row: keep it short
    const auto sent = searchKeepingTheFrequency(before);
    const auto raised = std::find_if(sent.begin(), sent.end(),
                                     [](const auto& c) { return c.starts_with("TS4095"); });
    ASSERT_NE(raised, sent.end());
    EXPECT_NE(std::find(raised, sent.end(), before), sent.end()) << before;
    EXPECT_EQ(amplifier.badFrames(), 0);
}

}  // namespace
