#include "core/CommandQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>
#include <vector>

#include "amp/AmpState.h"
#include "support/TestStation.h"

namespace {

TEST(CommandQueue, KeepsOrderAcrossTheWrap) {
    TestStation station;
    Works& w = station.works();
    int32_t command = -1;
    EXPECT_FALSE(TakeCmdLinear(w, command));
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i)
            IncPNTIn_CMDLinearProtection(round * 100 + i, w);
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(TakeCmdLinear(w, command));
            EXPECT_EQ(command, round * 100 + i);
        }
    }
    EXPECT_TRUE(CmdQueueEmpty(w));
    EXPECT_EQ(w.cmdRd, 0);  // 60 commands through 30 slots
    EXPECT_EQ(w.cmdWr, 0);
}

TEST(CommandQueue, FullQueueRefusesTheNewestInsteadOfOverwriting) {
    TestStation station;
    Works& w = station.works();
    for (int i = 0; i < kCmdRingSize; ++i)
        IncPNTIn_CMDLinearProtection(i, w);
    IncPNTIn_CMDLinearProtection(99, w);
    IncPNTIn_CMDLinear(kCmdStandby, w);  // no slot is left, not even for protection
    EXPECT_EQ(w.cmdRefused, 2);
    EXPECT_TRUE(station.log().hasSystem(kLogError, "command queue full, command 99 refused"));
    int32_t command = -1;
    for (int i = 0; i < kCmdRingSize; ++i) {
        ASSERT_TRUE(TakeCmdLinear(w, command));
        EXPECT_EQ(command, i);
    }
    EXPECT_FALSE(TakeCmdLinear(w, command));
}

TEST(CommandQueue, ConcurrentAppendsAreEachTakenOnce) {
    TestStation station;
    Works& w = station.works();
    constexpr int kWriters = 4, kEach = 500;
    std::vector<int32_t> taken;
    std::atomic<bool> writing{true};
    std::thread reader([&] {
        int32_t command;
        while (writing || !CmdQueueEmpty(w)) {
            if (TakeCmdLinear(w, command)) taken.push_back(command);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                while ([&] {
                    std::lock_guard lock(w.cmdMut);
                    return w.cmdPending >= kCmdRingSize;
                }()) {
                    std::this_thread::yield();
                }
                IncPNTIn_CMDLinearProtection(t * kEach + i, w);
            }
        });
    }
    for (auto& t : writers)
        t.join();
    writing = false;
    reader.join();
    const int refused = w.cmdRefused;
    EXPECT_EQ(static_cast<int>(taken.size()) + refused, kWriters * kEach);
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end());
}

// The other commands leave the last slots to the protection commands: a flood of them (a
// held key, a burst of selections) cannot keep a threshold, standby or fan command out.
TEST(CommandQueue, OnlyProtectionCommandsFillTheReservedSlots) {
    TestStation station;
    Works& w = station.works();
    const int ordinaryRoom = kCmdRingSize - kCmdProtectionReserve;
    for (int i = 0; i < ordinaryRoom; ++i)
        IncPNTIn_CMDLinear(kCmdAntenna, w);
    IncPNTIn_CMDLinear(kCmdFrequency, w);
    EXPECT_EQ(w.cmdRefused, 1);
    EXPECT_TRUE(station.log().hasSystem(kLogError, "command queue full, command 9 refused"));
    const int32_t protection[] = {kCmdClearProtections, kCmdAttenuatorTune, kCmdAttenuatorMax,
                                  kCmdProtectionOff,    kCmdProtectionOn,   kCmdOperate,
                                  kCmdStandby,          kCmdThresholds,     kCmdFan,
                                  kCmdProtectionParams, kCmdFilter};
    for (int i = 0; i < kCmdProtectionReserve - 1; ++i)
        IncPNTIn_CMDLinear(protection[i % std::size(protection)], w);
    IncPNTIn_CMDLinearProtection(kCmdReadVersion, w);  // the start-up list's way in
    EXPECT_EQ(w.cmdRefused, 1);
    int32_t command = -1;
    for (int i = 0; i < ordinaryRoom; ++i) {
        ASSERT_TRUE(TakeCmdLinear(w, command));
        EXPECT_EQ(command, kCmdAntenna);
    }
    for (int i = 0; i < kCmdProtectionReserve - 1; ++i) {
        ASSERT_TRUE(TakeCmdLinear(w, command));
        EXPECT_EQ(command, protection[i % std::size(protection)]);
    }
    ASSERT_TRUE(TakeCmdLinear(w, command));
    EXPECT_EQ(command, kCmdReadVersion);
    EXPECT_TRUE(CmdQueueEmpty(w));

    // Waiting protection commands take nothing from the others' share: a micro reset's
    // start-up list and recovery leave room for the attenuator step that follows them.
    for (int i = 0; i < kCmdProtectionReserve; ++i)
        IncPNTIn_CMDLinearProtection(kCmdAntenna, w);
    for (int i = 0; i < ordinaryRoom; ++i)
        IncPNTIn_CMDLinear(kCmdAttenuator, w);
    EXPECT_EQ(w.cmdRefused, 1);
    for (int i = 0; i < kCmdRingSize; ++i) {
        ASSERT_TRUE(TakeCmdLinear(w, command));
        EXPECT_EQ(command, i < kCmdProtectionReserve ? kCmdAntenna : kCmdAttenuator);
    }
    // Taken commands give their share back.
    for (int i = 0; i < ordinaryRoom; ++i)
        IncPNTIn_CMDLinear(kCmdAntenna, w);
    EXPECT_EQ(w.cmdRefused, 1);
}

// A tuner word already waiting carries the newest value, as the word is read when it is sent;
// after a command that sets the word another way, a new one must follow it.
TEST(CommandQueue, ATunerWordWaitingStandsForTheNextUnlessTheWordIsSetAfterIt) {
    struct Case {
        std::vector<int32_t> queued;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {{kCmdTunerWord, kCmdTunerWord, kCmdTunerWord}, {kCmdTunerWord}},
        {{kCmdTunerWord, kCmdThresholds, kCmdTunerWord}, {kCmdTunerWord, kCmdThresholds}},
        {{kCmdTunerWord, kCmdTuneRecall, kCmdTunerWord},
         {kCmdTunerWord, kCmdTuneRecall, kCmdTunerWord}},
        {{kCmdTunerWord, kCmdTuneBypass, kCmdTunerWord},
         {kCmdTunerWord, kCmdTuneBypass, kCmdTunerWord}},
        {{kCmdTunerWord, kCmdTuneClear, kCmdTunerWord},
         {kCmdTunerWord, kCmdTuneClear, kCmdTunerWord}},
        {{kCmdReadTunerWord, kCmdTunerWord, kCmdTunerWord}, {kCmdReadTunerWord, kCmdTunerWord}},
        {{kCmdTunerWord, kCmdReadTunerWord, kCmdTunerWord},
         {kCmdTunerWord, kCmdReadTunerWord, kCmdTunerWord}},
        // Other commands are sent as often as they are queued.
        {{kCmdThresholds, kCmdThresholds, kCmdAntenna, kCmdAntenna},
         {kCmdThresholds, kCmdThresholds, kCmdAntenna, kCmdAntenna}},
    };
    for (const Case& c : cases) {
        TestStation station;
        Works& w = station.works();
        for (int32_t command : c.queued)
            IncPNTIn_CMDLinear(command, w);
        std::vector<int32_t> taken;
        int32_t command = -1;
        while (TakeCmdLinear(w, command))
            taken.push_back(command);
        EXPECT_EQ(taken, c.expected) << ::testing::PrintToString(c.queued);
        EXPECT_EQ(w.cmdRefused, 0);
    }
    // Once the waiting word has been taken for sending, a change queues a new one.
    TestStation station;
    Works& w = station.works();
    IncPNTIn_CMDLinear(kCmdTunerWord, w);
    int32_t command = -1;
    ASSERT_TRUE(TakeCmdLinear(w, command));
    IncPNTIn_CMDLinear(kCmdTunerWord, w);
    ASSERT_TRUE(TakeCmdLinear(w, command));
    EXPECT_EQ(command, kCmdTunerWord);
}

}  // namespace
