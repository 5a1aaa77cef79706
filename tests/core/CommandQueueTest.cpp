#include "core/CommandQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "support/TestStation.h"

namespace {

TEST(CommandQueue, KeepsOrderAcrossTheWrap) {
    TestStation station;
    Works& w = station.works();
    int32_t command = -1;
    EXPECT_FALSE(TakeCmdLinear(w, command));
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i)
            IncPNTIn_CMDLinear(round * 100 + i, w);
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
        IncPNTIn_CMDLinear(i, w);
    IncPNTIn_CMDLinear(99, w);
    EXPECT_EQ(w.cmdRefused, 1);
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
                IncPNTIn_CMDLinear(t * kEach + i, w);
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

}  // namespace
