// The simulator as a user runs it: a separate process on a sandbox root.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "e2e/SimProcess.h"
#include "platform/Files.h"
#include "support/DefaultSetup.h"
#include "support/TestStation.h"

namespace {

TEST(Simulator, FirstRunCreatesTheDefaultSetupAndEndsInOrder) {
    TempRoot root;
    // The -1 means no signal is sent: the run has to end by itself when its 3 seconds are up.
    const SimRun run = runSim({"--root", root.path(), "--for", "3"}, -1);
    // The exit code has a meaning only after a normal exit, so this check comes first and stops
    // the test.
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_NE(run.output.find("START Main ------------------------------------------------------"
                              "----------\n"),
              std::string::npos);
    EXPECT_NE(run.output.find("ZIB YOP version 0.048\n"), std::string::npos);
    for (int n = 5; n >= 1; --n) {
        EXPECT_NE(run.output.find("Time Loading ... " + std::to_string(n) + "..\n"),
                  std::string::npos);
    }
    // Checking the end of the output, not just its presence, means that nothing may be written
    // after the closing line.
    EXPECT_TRUE(run.output.ends_with("Closed!\n")) << run.output;

    // The sandbox's own setup: the defaults, with the CAT poll on the second USB line and no
    // remote server listening.
    std::string setup;
    ASSERT_TRUE(ReadWholeFile(root.path() + "/opt/set/setup.txt", setup));
    std::string expected = kDefaultSetupFile;
    const std::pair<std::string, std::string> changes[] = {
        {"CatSerialPort: /dev/ttyUSB1\n", "CatSerialPort: /dev/ttyUSB2\n"},
        {"WebSocket: 1\n", "WebSocket: 0\n"},
    };
    // Each line must be present in the defaults before it is exchanged. Without the assertion a
    // changed default would make replace throw on npos instead of naming the missing line.
    for (const auto& [from, to] : changes) {
        ASSERT_NE(expected.find(from), std::string::npos) << from;
        expected.replace(expected.find(from), from.size(), to);
    }
    // The whole file is compared, so a setting that differs from the defaults beyond the two
    // changes fails the test.
    EXPECT_EQ(setup, expected);
    EXPECT_EQ(run.output.find("Wsocket"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("sim shell: mount -o remount defaults,rw /opt/set"),
              std::string::npos);
    // The example network settings: a static address, read at start.
    EXPECT_NE(run.output.find("ip: 192.168.1.50\nNetMask: 255.255.255.0\ngateway: 192.168.1.1\n"
                              "DNS: 192.168.1.1\nReadLanParam DNS_none=0 Gateway_none=0\n"),
              std::string::npos);
}

// A sandbox that has network settings of its own keeps them.
TEST(Simulator, KeepsTheNetworkSettingsOfAKeptSandbox) {
    TempRoot kept;
    std::filesystem::create_directories(kept.path() + "/etc/network");
    // The file gives an address and a netmask only. The expected output therefore goes straight
    // from NetMask to ReadLanParam, with both "none" flags at 1, where the example settings give
    // 0.
    ASSERT_TRUE(ReplaceFileDurably(kept.path() + "/etc/network/interfaces",
                                   "address 10.1.2.3\nnetmask 255.0.0.0\n"));
    const SimRun run = runSim({"--root", kept.path(), "--for", "1"}, -1);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_NE(run.output.find("ip: 10.1.2.3\nNetMask: 255.0.0.0\nReadLanParam DNS_none=1 "
                              "Gateway_none=1\n"),
              std::string::npos)
        << run.output;
}

TEST(Simulator, SigtermGivesTheOrderlyShutdownAndStatusZero) {
    TempRoot root;
    // There is no "--for" here, so the signal after about 1.5 seconds is what ends the run.
    const SimRun run = runSim({"--root", root.path()}, 1500);
    // A process killed by an unhandled SIGTERM does not count as exited, so this line already
    // tells a handled signal from a fatal one.
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_NE(run.output.find("Close..\n"), std::string::npos);
    EXPECT_NE(run.output.find("Zadadedidezu operations end"), std::string::npos);
    EXPECT_TRUE(run.output.ends_with("Closed!\n"));
}

TEST(Simulator, KeepsThePanelAsAPicture) {
    TempRoot root;
    const SimRun run = runSim({"--root", root.path(), "--for", "1"}, -1);
    ASSERT_TRUE(WIFEXITED(run.status));
    std::string panel;
    ASSERT_TRUE(ReadWholeFile(root.path() + "/tmp/panel.png", panel));
    // The checks below read the first 24 bytes: 8 of signature, 8 of chunk length and type, then
    // width and height with 4 each.
    ASSERT_GT(panel.size(), 24u);
    EXPECT_EQ(panel.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // PNG numbers are big-endian: 0x0320 is 800 and 0x01e0 is 480. The explicit length 8 is needed
    // because the literal starts with a zero byte, where the string would otherwise end.
    EXPECT_EQ(panel.substr(16, 8), std::string("\0\0\x03\x20\0\0\x01\xe0", 8));  // 800 x 480
    // A panel of the right size could still be blank, so the log is searched for picture and font
    // errors too.
    EXPECT_EQ(run.output.find("image could not be opened"), std::string::npos);
    EXPECT_EQ(run.output.find("FreeType: file error"), std::string::npos);
}

TEST(Simulator, SandboxStartsWithTheExampleTablesAndReadsThem) {
    TempRoot root;
    const SimRun run = runSim({"--root", root.path(), "--for", "1"}, -1);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    for (const char* name : {"antenna_b1.txt", "atu_ant1_b1.txt", "config.txt", "filter.txt"}) {
        std::string table;
        EXPECT_TRUE(ReadWholeFile(root.path() + "/opt/set/" + name, table)) << name;
    }
    // Finding the files proves only that they were put there. These lines show the station took
    // rows and values out of them.
    EXPECT_NE(run.output.find("N row Config File 12 \n"), std::string::npos);
    EXPECT_NE(run.output.find("Filter 7 29700001,54000000,1\n"), std::string::npos);
    EXPECT_NE(run.output.find("ModeWorkIdx 1 \n"), std::string::npos);  // the transceiver link
    EXPECT_EQ(run.output.find("Error Reinit antenna"), std::string::npos);
}

// A folder where an example belongs is the sandbox's own: it is named, left alone, and the
// station starts and meets it as a unit would.
TEST(Simulator, AFolderInPlaceOfAnExampleIsReportedAndTheStationStarts) {
    TempRoot root;
    // The folders are made before the start, so the simulator finds each place already taken when
    // it prepares the sandbox.
    const std::string folders[] = {"/opt/set/antenna_b1.txt", "/opt/set/atu_ant1_b1.txt",
                                   "/opt/set/config.txt", "/opt/set/filter.txt",
                                   "/etc/network/interfaces"};
    for (const std::string& folder : folders)
        std::filesystem::create_directories(root.path() + folder);
    const SimRun run = runSim({"--root", root.path(), "--for", "1"}, -1);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    for (const std::string& folder : folders) {
        // The message names both the full path and the bare file name, for example "config.txt"
        // for "/opt/set/config.txt".
        const std::string name = std::filesystem::path(folder).filename().string();
        EXPECT_NE(run.output.find("zibyop-sim: " + root.path() + folder +
                                  " is a folder, not the example " + name +
                                  ": the example is left out\n"),
                  std::string::npos)
            << folder << "\n"
            << run.output;
        // Still a folder after the run: it was neither removed nor replaced by a file.
        EXPECT_TRUE(std::filesystem::is_directory(root.path() + folder)) << folder;
    }
    EXPECT_EQ(run.output.find("cannot prepare the sandbox"), std::string::npos);
    EXPECT_NE(run.output.find("START Main"), std::string::npos);
    EXPECT_TRUE(run.output.ends_with("Closed!\n")) << run.output;
}

// The status poll refused four times in a row: the link's communication fault.
TEST(Simulator, ARefusalRepeatedFourTimesRaisesTheCommunicationFault) {
    TempRoot root;
    // The refusals begin at 2 seconds and the run lasts 4, which leaves time for the retries and
    // the fault.
    const SimRun run = runSim({"--root", root.path(), "--for", "4", "--amp", "2:refuse=ST*4"}, -1);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    // Both later searches start from this retry line, so the fault and the stop must follow it.
    // Their order between themselves is not checked.
    const size_t last = run.output.find("ERROR LINEAR: RETRAY ST (3 , 3)\n");
    ASSERT_NE(last, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" err:4\n", last), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("STOP RETRAY!! ST (4, 3)", last), std::string::npos);
}

// The transceiver's AN request with the amplifier's input-power trip: the "PWR IN" fault.
TEST(Simulator, TheTransceiversAnRequestWithTheInputTripRaisesThePowerInFault) {
    TempRoot root;
    // Both conditions are set at 1 second, one on each simulated device, because the fault needs
    // the request and the trip together.
    const SimRun run = runSim(
        {"--root", root.path(), "--for", "10", "--trx", "1:an=1", "--amp", "1:protect=0x20"}, -1);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_NE(run.output.find("trx sim: AN request 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" err:3\n"), std::string::npos) << run.output;
    // The amplifier's own traffic line shows that the transceiver's request was passed on to it.
    EXPECT_NE(run.output.find("amp sim: AN1; -> AN1;\n"), std::string::npos);
}

TEST(Simulator, TransceiverLinkStreamsThroughGarbage) {
    TempRoot root;
    // The frequency changes one second after the garbage, so the script has to get past it for the
    // VFO line to appear.
    const SimRun run = runSim({"--root", root.path(), "--for", "10", "--trx", "7:garbage=3000",
                               "--trx", "8:freq=7074000"},
                              -1);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_NE(run.output.find("OK works->serFD="), std::string::npos) << run.output;
    // The simulated transceiver writes this line itself, so it does not prove that the unit
    // followed. The unit's side is judged by the two absent errors below.
    EXPECT_NE(run.output.find("trx sim: VFO A 7074000 Hz\n"), std::string::npos);
    EXPECT_EQ(run.output.find("TIMEOUT serial"), std::string::npos);
    EXPECT_EQ(run.output.find("3SERIAL : ERROR"), std::string::npos);
    EXPECT_NE(run.output.find("Zadadedidezu joined Serial end"), std::string::npos);
}

TEST(Simulator, RejectsUnknownArguments) {
    const SimRun run = runSim({"--speed", "2"}, -1);
    ASSERT_TRUE(WIFEXITED(run.status));
    // Status 2 is the program's own refusal. If it could not be started at all, the child in
    // runSim would end with 127.
    EXPECT_EQ(WEXITSTATUS(run.status), 2);
}

}  // namespace
