// The end of a tuning search on the simulator's wires: a stop during a search (F12 at the
// console, SIGTERM) and a search whose transceiver link has gone silent both leave the
// transceiver sent back to receive and the thresholds of before the search on the amplifier.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/SimProcess.h"
#include "platform/Files.h"
#include "support/DefaultSetup.h"
#include "support/TestStation.h"

namespace {

// The sandbox's own setup (the defaults, the CAT poll on the second USB line, no remote
// server) with automatic tuning enabled, so that the tune key searches.
void seedTuningSetup(const std::string& root) {
    std::string text = kDefaultSetupFile;
    const std::pair<std::string, std::string> changes[] = {
        {"CatSerialPort: /dev/ttyUSB1\n", "CatSerialPort: /dev/ttyUSB2\n"},
        {"WebSocket: 1\n", "WebSocket: 0\n"},
        {"AutoTuneMode: 0\n", "AutoTuneMode: 1\n"},
    };
    for (const auto& [from, to] : changes) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    std::filesystem::create_directories(root + "/opt/set");
    ASSERT_TRUE(ReplaceFileDurably(root + "/opt/set/setup.txt", text));
}

std::vector<std::string> tuneEndLines(const std::string& output) {
    std::vector<std::string> all;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

bool tuneEndStartsWith(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0;
}

// What the simulated peers received around the search, from the run's traffic lines.
struct SearchOnTheWire {
    std::string thresholdsBefore;               // the last TS command before the search raised it
    bool raised = false;                        // "TS4095..." went out
    std::vector<std::string> amplifierAfter;    // amplifier commands after the raise
    std::vector<std::string> transceiverAfter;  // transceiver commands after the raise
};

SearchOnTheWire readSearchWire(const std::string& output) {
    SearchOnTheWire wire;
    for (const std::string& line : tuneEndLines(output)) {
        const bool amp =
            tuneEndStartsWith(line, "amp sim: ") && !tuneEndStartsWith(line, "amp sim: ST; FM;");
        const bool trx =
            tuneEndStartsWith(line, "trx sim: ") && !tuneEndStartsWith(line, "trx sim: VFO");
        if (!amp && !trx) continue;
        const std::string command = line.substr(9, line.find(" -> ") - 9);
        if (amp && tuneEndStartsWith(command, "TS4095")) {
            wire.raised = true;
            wire.amplifierAfter.clear();
            wire.transceiverAfter.clear();
            continue;
        }
        if (!wire.raised) {
            if (amp && tuneEndStartsWith(command, "TS")) wire.thresholdsBefore = command;
            continue;
        }
        (amp ? wire.amplifierAfter : wire.transceiverAfter).push_back(command);
    }
    return wire;
}

// After the raise: the thresholds of before went out again, and the last word to the
// transceiver was "RX;".
void expectSearchEndOnTheWire(const SimRun& run) {
    const SearchOnTheWire wire = readSearchWire(run.output);
    ASSERT_TRUE(wire.raised) << "no search started\n" << run.output;
    ASSERT_FALSE(wire.thresholdsBefore.empty()) << run.output;
    EXPECT_NE(
        std::find(wire.amplifierAfter.begin(), wire.amplifierAfter.end(), wire.thresholdsBefore),
        wire.amplifierAfter.end())
        << "the thresholds of before never came back\n"
        << run.output;
    ASSERT_FALSE(wire.transceiverAfter.empty()) << run.output;
    EXPECT_EQ(wire.transceiverAfter.back(), "RX;") << run.output;
}

// TUNE at 14 s (well after the 7 s start, also on a slow machine), the tune key at 15 s: the
// search on the simulated tuner takes some 18 s, and the stops come 3 s into it.
const std::vector<std::string> kTuneEndKeys = {"--keys", "14:4", "--keys", "15:4"};

std::vector<std::string> tuneEndArgs(const std::string& root, std::vector<std::string> more) {
    std::vector<std::string> args = {"--root", root};
    args.insert(args.end(), kTuneEndKeys.begin(), kTuneEndKeys.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(SimTuneEnd, F12DuringASearchEndsItOnBothWiresBeforeTheStop) {
    TempRoot root;
    seedTuningSetup(root.path());
    const SimRun run = runSim(tuneEndArgs(root.path(), {"--console", "18:F12", "--for", "40"}));
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_NE(run.output.find("esc tune STOP\n"), std::string::npos) << run.output;
    expectSearchEndOnTheWire(run);
    EXPECT_TRUE(run.output.ends_with("Closed!\n")) << run.output;
}

TEST(SimTuneEnd, SigtermDuringASearchEndsItOnBothWiresBeforeTheStop) {
    TempRoot root;
    seedTuningSetup(root.path());
    const SimRun run = runSim(tuneEndArgs(root.path(), {"--for", "40"}), 18000);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_NE(run.output.find("esc tune STOP\n"), std::string::npos) << run.output;
    expectSearchEndOnTheWire(run);
    EXPECT_TRUE(run.output.ends_with("Closed!\n")) << run.output;
}

// The transceiver stops streaming before the tune key: the carrier request cannot go out.
// The search gives up with fault 14 and the thresholds of before; "RX;" goes out once the
// transceiver streams again.
TEST(SimTuneEnd, ASearchWithASilentTransceiverLinkEndsWithItsFault) {
    TempRoot root;
    seedTuningSetup(root.path());
    const SimRun run =
        runSim(tuneEndArgs(root.path(), {"--trx", "11:stop", "--trx", "19:stream", "--for", "22"}));
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_NE(run.output.find(" err:14\n"), std::string::npos) << run.output;  // raised
    EXPECT_EQ(run.output.find("esc tune STOP\n"), std::string::npos) << run.output;
    const SearchOnTheWire wire = readSearchWire(run.output);
    EXPECT_EQ(std::find(wire.transceiverAfter.begin(), wire.transceiverAfter.end(), "TX2;"),
              wire.transceiverAfter.end())
        << "the carrier request went out on a silent link\n"
        << run.output;
    expectSearchEndOnTheWire(run);
}

}  // namespace
