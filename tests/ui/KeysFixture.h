#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bands/Bands.h"
#include "core/CommandQueue.h"
#include "core/Setup.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "support/TestStation.h"
#include "ui/Keys.h"
#include "ui/Menu.h"

// A station with its default settings, the default band table and the panel's menu and
// labels, on a virtual clock and without a screen: keys are given straight to the dispatcher.
class KeysFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        initSetup(works());
        InitTabAntenna(works(), 0);
        InitMenuVesk(works());
        InitFaultTable(works());
        works().faultMute = 0;  // faults may be raised, as once the amplifier answered
        works().running = 1;    // the tuner-word lock gives up on a stopped station
    }

    Works& works() { return station.works(); }

    int shortPress(int key) { return DecodeTasto(works(), key, 0); }
    int longPress(int key) { return DecodeTasto(works(), key, 1 << (key - 1)); }

    // The amplifier commands queued since the last look.
    std::vector<int32_t> queued() {
        std::vector<int32_t> all;
        int32_t command = 0;
        while (TakeCmdLinear(works(), command))
            all.push_back(command);
        return all;
    }
    bool saidOnStandardError(const std::string& part) {
        for (const std::string& text : station.log().progressTexts())
            if (text.find(part) != std::string::npos) return true;
        return false;
    }
    int setupWrites() {
        int n = 0;
        for (const std::string& c : station.shell().commands())
            n += c == "mount -o remount defaults,rw /opt/set";
        return n;
    }

    TestStation station;
};
