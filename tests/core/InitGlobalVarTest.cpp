#include <gtest/gtest.h>

#include "core/CommandQueue.h"
#include "core/Works.h"
#include "support/TestStation.h"

namespace {

TEST(InitGlobalVar, WritesTheDefaults) {
    TestStation station;
    Works& w = station.works();
    w.running = 0;
    w.freq = 7000000;
    w.ModeWorkIdx = 2;
    w.MaxTemperature2 = 10;
    w.boardCmd = 0;
    number_ofStep_meter_FWD = 120;
    TIME_LONG_PRESS = 2.0;
    InitGlobalVar(w);

    EXPECT_EQ(w.running, 1);
    EXPECT_EQ(w.reloadImg, 1);
    EXPECT_EQ(w.region, 255);
    EXPECT_EQ(w.powerModel, 255);
    EXPECT_STREQ(w.swVersion, "0.048");
    EXPECT_EQ(w.TcpPort, 6666);
    EXPECT_EQ(w.wsFD, -1);
    EXPECT_EQ(w.audioFrames, 240);
    EXPECT_EQ(w.audioFormat, 2);
    EXPECT_EQ(w.audioRate, 48000);
    EXPECT_EQ(w.refreshUsec, 10000u);
    EXPECT_EQ(w.workView, 1);
    EXPECT_EQ(w.plotSpanHz, 160000);
    EXPECT_EQ(w.freq, 14070000);
    EXPECT_EQ(w.lastFreq, 14070000);
    EXPECT_EQ(w.byPassAmpl, 1);
    EXPECT_EQ(w.FreqPeriodTime, 10);
    EXPECT_FLOAT_EQ(w.MaxTemperature, 60.0f);
    EXPECT_FLOAT_EQ(w.MaxTemperature2, 80.0f);
    EXPECT_EQ(w.tsPwin, 4095);
    EXPECT_EQ(w.tsFwd, 4095);
    EXPECT_EQ(w.tsRefl, 1500);
    EXPECT_EQ(w.tsCorrente, 3700);
    EXPECT_EQ(w.boardCmd, 0xB0);
    EXPECT_EQ(w.MaxTempAllowed, 60);
    EXPECT_EQ(w.PSpar1, 1);
    EXPECT_EQ(w.PSpar2, 1000);
    EXPECT_EQ(w.GMpar1, 2);
    EXPECT_EQ(w.GMpar2, 100);
    EXPECT_EQ(w.Isteresi1, 1);
    EXPECT_EQ(w.confRow, -1);
    EXPECT_EQ(w.boardClock, 1);
    EXPECT_EQ(w.faultMute, 1);
    EXPECT_EQ(w.editCol, -1);
    EXPECT_EQ(w.ModeWorkIdx, -1);
    EXPECT_EQ(w.NumBanco, 1);
    EXPECT_EQ(w.MAXbank, 20);
    EXPECT_EQ(w.bandRow, -1);
    EXPECT_EQ(w.lastKeyTime, station.clock().wallTime());
    EXPECT_EQ(number_ofStep_meter_FWD, 60);
    EXPECT_DOUBLE_EQ(TIME_LONG_PRESS, 0.5);
    EXPECT_EQ(fattoremedia, 2);
    EXPECT_EQ(TimerPeakSec, 3000);
}

TEST(InitGlobalVar, LeavesQueueFaultsPointersAndLinkStateAlone) {
    TestStation station;
    Works& w = station.works();
    IncPNTIn_CMDLinear(kCmdProtectionOff, w);
    w.faultCount = 2;
    w.faultList[0] = 4;
    w.mrAck = 1;
    linearProcessStatus = 3;
    counterrortimeout = 77;
    SetupRecord* setup = w.setup;
    InitGlobalVar(w);

    int32_t command = 0;
    ASSERT_TRUE(TakeCmdLinear(w, command));
    EXPECT_EQ(command, 17);
    EXPECT_EQ(w.faultCount, 2);
    EXPECT_EQ(w.faultList[0], 4);
    EXPECT_EQ(w.mrAck, 1);
    EXPECT_EQ(linearProcessStatus, 3);
    EXPECT_EQ(counterrortimeout, 77);
    EXPECT_EQ(w.setup, setup);
    linearProcessStatus = 0;
    counterrortimeout = 0;
}

}  // namespace
