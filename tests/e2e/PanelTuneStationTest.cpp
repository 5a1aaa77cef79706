// The station operated at its panel with live peers: the button thread on the simulated GPIO
// block, the amplifier link to the simulated controller with its tuner, the transceiver link
// and the refresh drawing the virtual screen. TUNE, then the tune key, starts the automatic
// search on the simulated tuner, and the key bar says so.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "amp/Linear.h"
#include "bands/Bands.h"
#include "bands/Selection.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "display/DisplayFixture.h"
#include "display/TTF.h"
#include "faults/Faults.h"
#include "links/Serial.h"
#include "sim/amp/AmpController.h"
#include "sim/trx/TrxController.h"
#include "tuner/TuneMemory.h"
#include "ui/Gpio.h"
#include "ui/LabelsDraw.h"
#include "ui/Menu.h"
#include "ui/Refresh.h"

namespace {

// A press as a finger gives it: down a fifth of a second, then up, in real time. The button
// thread must sample the key six times while it is down, and under qemu-user on a busy
// two-core machine a tenth of a second was sometimes too short for that; a fifth still ends
// well before the long press (half a second).
void press(SimulatedGpio& gpio, int key) {
    gpio.setKeyDown(key, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    gpio.setKeyDown(key, false);
}

// Pixels of the label box of key 4's lower line that differ between two pictures.
int labelDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (int y = 452; y <= 477; ++y)
        for (int x = 402; x <= 528; ++x) {
            const size_t at = (static_cast<size_t>(y) * 800 + x) * 4;
            for (int c = 0; c < 3; ++c)
                if (a[at + c] != b[at + c]) ++n;
        }
    return n;
}

TEST(PanelTuneStation, TuneThenTheTuneKeyStartsTheSearchAndTheKeyBarShowsIt) {
    // The peers outlive the station, whose threads are joined when it goes.
    AmpController amplifier;
    TrxController trx;
    DisplayStation station(TestStation::Time::kSystem);
    // The threads end before the station's screen goes, a failed assertion or not.
    struct StopThreads {
        BenchThreads& threads;
        ~StopThreads() { threads.stop(); }
    } stopThreads{station.threads()};
    Works& works = station.works();
    ASSERT_TRUE(station.openScreen());
    InitFaultTable(works);
    LoadStationFonts(works);
    // The example station's tables: its band rows and the tune memory the selection recalls.
    const std::filesystem::path tables =
        std::filesystem::path(ZIBYOP_SIM).parent_path() / "sandbox-tables";
    for (const auto& table : std::filesystem::directory_iterator(tables))
        std::filesystem::copy_file(table.path(),
                                   station.file("/opt/set/" + table.path().filename().string()));
    ReadConfigFile(works);
    LoadTabFiltri(works);
    LoadAllBankTable(works, 1);
    InitMenuVesk(works);
    station.fill(station.fb().back, 0, 0, 0);

    // What the key bar shows for a running search: "On" under key 4, drawn by the engine.
    fbSetBack(works.fb);
    for (int y = 450; y <= 479; ++y)
        DrawHorizontalLine(400, y, 529, kKeyGrey.r, kKeyGrey.g, kKeyGrey.b, works.fb, 0);
    putString(1, 419, 472, "    On", kOrange.r, kOrange.g, kOrange.b, works.fb);
    const std::vector<uint8_t> searching = station.drawCopy();

    works.setup->setText(setup_pos::LinPort, 13, "/dev/ttyAMA0");
    works.setup->setText(setup_pos::SerPort, 13, "/dev/ttyUSB1");
    works.setup->set(setup_pos::SerialLink, '1');
    works.setup->set(setup_pos::SpectrumSource, '0');
    works.setup->set(setup_pos::EnableTime, '1');
    works.setup->set(setup_pos::EnableGPIO, '1');
    works.ModeWorkIdx = 1;
    works.NumBanco = 1;
    works.antenna = 0;
    works.workView = 1;
    works.refreshUsec = 10000;
    works.faultMute = 0;
    works.tuneFlags = kTuneFlagEnabled;
    works.running = 1;

    ASSERT_TRUE(amplifier.open());
    ASSERT_TRUE(trx.open());
    station.attachPeer(amplifier.devicePath(), "/dev/ttyAMA0");
    station.attachPeer(trx.devicePath(), "/dev/ttyUSB1");
    amplifier.withModel([](AmpModel& m) {
        m.tunerLoad = true;
        m.standby = false;
        m.frequency = 14'070'000;
    });
    trx.onDrive([&amplifier](float watts) { amplifier.transmit(watts); });
    trx.setFrequency(14'070'000);
    trx.setIntervals(20, 50);
    trx.setStreaming(true);
    ASSERT_TRUE(amplifier.start());
    ASSERT_TRUE(trx.start());
    station.threads().start([&] { Linear(works); });
    station.threads().start([&] { Serial(works); });
    station.threads().start([&] { timer(works); });
    station.threads().start([&] { GPIO(works); });
    ASSERT_TRUE(waitFor([&] { return works.lastFreq == 14'070'000; }));

    press(station.gpio(), 4);  // TUNE
    ASSERT_TRUE(waitFor([&] { return works.screenState == kScreenTune; }));
    EXPECT_EQ(works.tuneState, 0);
    press(station.gpio(), 4);  // the tune key
    ASSERT_TRUE(waitFor([&] { return works.tuneState != 0; }));
    EXPECT_TRUE(waitFor([&] {
        return labelDifferences(station.screen().pixels(), searching) == 0;
    })) << "the key bar does not show the running search";

    // The search tries tuner words on the simulated tuner until it ends by itself.
    ASSERT_TRUE(waitFor([&] { return works.tuneState == 0; }, 60000));
    std::set<std::string> words;
    for (const std::string& command : amplifier.commands())
        if (command.rfind("MT1", 0) == 0) words.insert(command);
    EXPECT_GT(words.size(), 10u);
    EXPECT_TRUE(waitFor([&] {
        return labelDifferences(station.screen().pixels(), searching) != 0;
    })) << "the key bar still shows a search";
}

}  // namespace
