// The three station serial ports when their device is missing or is no terminal: each ends
// its thread at once, with its own words on both outlets, its own failure for the panel and
// its descriptor field cleared.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "amp/Linear.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "links/CatSerial.h"
#include "links/Serial.h"
#include "support/TestStation.h"

namespace {

enum class Port { kLinear, kSerial, kCatSerial };

// One refused device and what its link must leave behind. The texts init and error are compared
// with the system log, stderrTexts with the progress texts in their order; an empty list means
// that no progress text may be written.
struct FailureCase {
    Port port;
    const char* device;  // /dev/ttyNONE is missing, /dev/notatty a plain file
    const char* init;    // info line
    const char* error;   // error line
    std::vector<std::string> stderrTexts;
    const char* failMsg;
    int32_t failCode;
    int32_t fd;      // the port's descriptor field afterwards
    int32_t faults;  // on the fault list: the transceiver link's silence fault, or none
};

// Puts the device into the setup text of this port and runs the link on the calling thread, so it
// returns only once the link has ended. A link that carried on after the failure would hang the
// test here.
void run(Works& works, Port port, const char* device) {
    switch (port) {
        case Port::kLinear:
            works.setup->setText(setup_pos::LinPort, 13, device);
            Linear(works);
            break;
        case Port::kSerial:
            works.setup->setText(setup_pos::SerPort, 13, device);
            Serial(works);
            break;
        case Port::kCatSerial:
            works.setup->setText(setup_pos::CatSerialPort, 13, device);
            CatSerial(works);
            break;
    }
}

// Returns a reference to the atomic itself, which the caller loads. The last return serves
// kCatSerial and also gives the path after the switch a value.
const std::atomic<int32_t>& fdOf(Works& works, Port port) {
    switch (port) {
        case Port::kLinear:
            return works.linFD;
        case Port::kSerial:
            return works.serFD;
        case Port::kCatSerial:
            break;
    }
    return works.catSerFD;
}

TEST(StationPorts, ADeviceThatCannotBeOpenedOrSetUpEndsTheThreadInItsOwnWords) {
    // The links differ in what they leave: Linear has 0 in its descriptor field, Serial and
    // CatSerial have -1, and only Serial adds a fault. The newline at the end of Serial's failMsg
    // is part of the comparison.
    const FailureCase cases[] = {
        {Port::kLinear,
         "/dev/ttyNONE",
         "Init Linear Port /dev/ttyNONE",
         "Unable to open device /dev/ttyNONE",
         {"Unable to open device /dev/ttyNONE\n"},
         "Linear: Unable to open device /dev/ttyNONE",
         fail_code::Linear,
         0,
         0},
        {Port::kLinear,
         "/dev/notatty",
         "Init Linear Port /dev/notatty",
         "Unable to set comm port /dev/notatty",
         {"Unable to set comm port /dev/notatty\n"},
         "Linear: Unable to set comm port /dev/notatty",
         fail_code::Linear,
         0,
         0},
        {Port::kSerial,
         "/dev/ttyNONE",
         "Init Serial Port /dev/ttyNONE",
         "Unable to open device /dev/ttyNONE",
         {"Serial: Unable to open device /dev/ttyNONE\n", "Add: N: 1 err:8\n",
          " -->tasto reset errore 0x4\n"},
         "Serial: Unable to open device /dev/ttyNONE\n",
         fail_code::Serial,
         -1,
         1},
        // The transceiver link says "open" for a refused line setting too.
        {Port::kSerial,
         "/dev/notatty",
         "Init Serial Port /dev/notatty",
         "Unable to open device /dev/notatty",
         {"Serial: Unable to open device /dev/notatty\n", "Add: N: 1 err:8\n",
          " -->tasto reset errore 0x4\n"},
         "Serial: Unable to open device /dev/notatty\n",
         fail_code::Serial,
         -1,
         1},
        {Port::kCatSerial,
         "/dev/ttyNONE",
         "Init CATSerial Port /dev/ttyNONE",
         "Unable to open device /dev/ttyNONE",
         {},
         "CAT: Unable to open device /dev/ttyNONE",
         fail_code::CatSerial,
         -1,
         0},
        {Port::kCatSerial,
         "/dev/notatty",
         "Init CATSerial Port /dev/notatty",
         "Unable to set comm port /dev/notatty",
         {},
         "CAT: Unable to set comm port /dev/notatty",
         fail_code::CatSerial,
         -1,
         0},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.init);
        // A new station for each case, so that the log lines, failure code and fault count of one
        // case cannot reach the next.
        TestStation station;
        Works& works = station.works();
        InitFaultTable(works);
        works.faultMute = 0;
        std::filesystem::create_directories(station.root() + "/dev");
        // Nothing creates ttyNONE, so opening it fails; notatty is an ordinary empty file, which
        // can be opened but refuses terminal settings. The file lies under the station's root,
        // while the expected texts name the path without that root.
        std::FILE* plain = std::fopen((station.root() + "/dev/notatty").c_str(), "w");
        ASSERT_NE(plain, nullptr);
        std::fclose(plain);

        run(works, c.port, c.device);

        const std::vector<CapturedLog::Line> lines = station.log().systemLines();
        // Exactly two lines, the info before the error. Stopping here on any other count also
        // guards the two indexes below.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].level, kLogInfo);
        EXPECT_EQ(lines[0].text, c.init);
        EXPECT_EQ(lines[1].level, kLogError);
        EXPECT_EQ(lines[1].text, c.error);
        EXPECT_EQ(station.log().progressTexts(), c.stderrTexts);
        EXPECT_EQ(works.failMsg.get(), c.failMsg);
        EXPECT_EQ(works.failCode.load(), c.failCode);
        EXPECT_EQ(fdOf(works, c.port).load(), c.fd);
        EXPECT_EQ(works.faultCount, c.faults);
        // A port that fails ends its own link only: the running flag stays set.
        EXPECT_NE(works.running.load(), 0);
    }
}

}  // namespace
