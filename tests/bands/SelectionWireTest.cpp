// A selection pass against the simulated amplifier controller over a pseudo-terminal: the
// commands it queues go out through the real link and arrive on the wire.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "amp/Linear.h"
#include "amp/LinkBench.h"
#include "bands/Bands.h"
#include "bands/Selection.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "sim/amp/AmpController.h"
#include "support/TestStation.h"
#include "tuner/TuneMemory.h"

namespace {

// The link counts its reply time-out in polls of 1 ms, so this station runs on the real clock.
class WireStation : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(bench.start()); }
    void TearDown() override { bench.stop(); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(bench.root() + name) << text;
    }
    // Commands other than the idle polls, from the index-th command on.
    std::vector<std::string> sentFrom(size_t index) {
        std::vector<std::string> sent;
        const auto all = amplifier.commands();
        for (size_t i = index; i < all.size(); ++i) {
            if (all[i] != "ST;" && all[i] != "FM;") sent.push_back(all[i]);
        }
        return sent;
    }
    // Waits (bounded) until count commands besides the polls went out after index.
    std::vector<std::string> waitSent(size_t index, size_t count) {
        waitFor([&] { return sentFrom(index).size() >= count; }, 3000);
        return sentFrom(index);
    }
    void store(int32_t freq, int c, int l, int mode) {
        TuneCell cell;
        cell.valid = 1;
        cell.mode = static_cast<uint8_t>(mode);
        cell.c = static_cast<uint16_t>(c);
        cell.l = static_cast<uint16_t>(l);
        SaveTuneValsuTabRam(cell, AtuIdxSearch(freq), 1, *works);
    }

    LinkBench bench;
    Works* works = &bench.works();
    AmpController& amplifier = bench.amp();
};

TEST_F(WireStation, BandChangeThenAMoveInsideTheBand) {
    Works& w = *works;
    write("/opt/set/config.txt",
          "7000000 0 50 3114 10 1734 5 953 -0.007 8 12 15 70 0 0 0 0 0 0 0 0 0 0 8\n"
          "7300000 0 50 3114 10 1734 5 953 -0.007 8 12 15 70 0 0 0 0 0 0 0 0 0 0 8\n");
    write("/opt/set/filter.txt", "1800000 2000000 1\n7000000 7300000 1\n");
    write("/opt/set/antenna_b1.txt", "!Zib\n40m 7000000 7300000 1 2 0 1 0.0\n");
    ReadConfigFile(w);
    LoadTabFiltri(w);
    ASSERT_EQ(LoadTabConfig(w, 1), 1);
    w.ModeWorkIdx = 1;
    store(7100000, 5, 5, 1);  // C 5, L 5, capacitor first: word 0x808032
    store(7105000, 5, 5, 2);  // inductor first: word 0x048032

    ASSERT_TRUE(amplifier.waitForCommands(2, 3000));  // the link is polling
    size_t mark = amplifier.commands().size();
    w.freq = 7100000;
    SelectionPass(w);
    EXPECT_EQ(waitSent(mark, 7),
              (std::vector<std::string>{"FA00007100000;", "SF3000002;", "TS1205368421233498;",
                                        "SA2;", "MT100808032;", "AB0;", "AT01;"}));
    const AmpModel model = amplifier.model();
    EXPECT_EQ(model.antenna, 2);
    EXPECT_EQ(model.tunerWord, 0x808032u);
    EXPECT_FALSE(model.standby);
    EXPECT_EQ(model.attenuator, 1);

    // The status replies report the amplifier in line before the next move.
    waitFor([&] { return w.byPassAmpl == 0; }, 3000);
    ASSERT_EQ(w.byPassAmpl, 0);

    mark = amplifier.commands().size();
    w.freq = 7105000;
    ASSERT_TRUE(SelectionPassDue(w));
    SelectionPass(w);
    EXPECT_EQ(waitSent(mark, 2), (std::vector<std::string>{"FA00007105000;", "MT100048032;"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sentFrom(mark).size(), 2u);  // and nothing else after them
    EXPECT_EQ(amplifier.model().tunerWord, 0x48032u);
    EXPECT_EQ(amplifier.badFrames(), 0);
}

}  // namespace
