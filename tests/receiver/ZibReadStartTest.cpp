/*
 * Runs the receiver stream from opening the device to its end, against the emulated receiver. Each
 * test shapes the model, starts the stream, waits for a visible sign of progress or for the thread
 * to end, and then checks the log, the counters and the fault state. Transfers with no delivery
 * queued stay held, which gives the tests a steady state of four in flight. An orderly stop and a
 * failed start leave the same error end behind, so both are checked by one helper.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "faults/Faults.h"
#include "receiver/ReceiverBench.h"

namespace {

// Drops the levels, so only the texts and their order are compared.
std::vector<std::string> systemTexts(CapturedLog& log) {
    std::vector<std::string> texts;
    for (const CapturedLog::Line& line : log.systemLines())
        texts.push_back(line.text);
    return texts;
}

// The thread ended through its error end: fault 5, EnableFFT '0', remoteFault.
void expectErrorEnd(ReceiverBench& bench) {
    // These checks do not wait, so call this only once the thread has ended.
    EXPECT_EQ(ExistError(bench.works(), kFaultRemoteUsb), 1);
    EXPECT_EQ(bench.works().setup->at(setup_pos::EnableFFT), '0');
    EXPECT_EQ(bench.works().remoteFault.load(), 1);
}

TEST(ZibReadStart, OpensTheReceiverReadsItAndStreamsFourTransfersOnEndpoint86) {
    ReceiverBench bench(ZibModel());
    // Queued before the start, so the first two transfers complete and every later one is held
    // until the stop cancels it.
    bench.receiver().queue(Delivery::kSamples, 2);
    bench.start();
    ASSERT_TRUE(waitFor([&] { return bench.sent().count() == 2; }));
    // The stop joins the thread, so the log and counters read below no longer change under the
    // test.
    bench.stop();

    const std::vector<std::string> expected = {
        "Operations init orvo-comms version 1.0\n",
        "0 vid 1209 pid 0001 0\n",
        "QVR Device Opened\n",
        "Interface claimed\n",
        "USB Driver Version: 3.7\n",
        "HW Version: 1.4\n",
        "QVR ZIB ",
        "Serial: ZIB-EMULATED-0001\n",
        "Device caught\n",
        "libusb devices list freed\n",
        "Global Offset: 21.400000\n",
        "LP Offset: 3.000000\n",
        "ATT Offset: -12.500000\n",
        "Stop FIFO\n",
        "Init FIFO\n",
        "SYN Enabled\n",
        "libusb_alloc_transfer succedeed\n",
        "libusb_submit_transfer succedeed\n",
        "SYN transfer starting\n",
        "libusb_handle events completed (0)\n",
        "ZIBRead Operations end\n",
    };
    std::vector<std::string> logged = systemTexts(bench.log());
    // The four transfers the end cancels report themselves after the end lines.
    ASSERT_GE(logged.size(), expected.size());
    // The size check above has to come first: resize would fill a shorter log with empty strings.
    logged.resize(expected.size());
    EXPECT_EQ(logged, expected);
    EXPECT_TRUE(bench.log().hasProgress("Operations init orvo-comms version 1.0\n"));

    struct Expected {
        uint8_t request;
        uint16_t value, index, length;
    };
    // In the order of the log lines above: driver version, hardware version, 32-byte serial, the
    // three 4-byte offsets, then the two FIFO requests and the SYN request, which read one byte
    // each.
    const Expected requests[] = {
        {0xFF, 0, 0, 2},          {0xA2, 0x404C, 0x151, 2}, {0xA2, 0x4000, 0x151, 32},
        {0xA2, 0x4028, 0x151, 4}, {0xA2, 0x402C, 0x151, 4}, {0xA2, 0x4030, 0x151, 4},
        {0xE1, 0, 0xE900, 1},     {0xE1, 0, 0xE800, 1},     {0xE1, 1, 0xE900, 1}};
    const std::vector<ControlRequest> asked = bench.receiver().controlRequests();
    // Stops here on a different count, so the loop cannot run past the end of requests.
    ASSERT_EQ(asked.size(), std::size(requests));
    for (size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        // A vendor request to the device with data coming back; even the FIFO and SYN commands are
        // sent as reads.
        EXPECT_EQ(asked[i].requestType, 0xC0);
        EXPECT_EQ(asked[i].request, requests[i].request);
        EXPECT_EQ(asked[i].value, requests[i].value);
        EXPECT_EQ(asked[i].index, requests[i].index);
        EXPECT_EQ(asked[i].length, requests[i].length);
    }
    // The set folds repeats together, so a single entry means that every submission had this
    // shape. 32,768 bytes are 4,096 I/Q pairs of two 4-byte values.
    EXPECT_EQ(bench.receiver().bulkShapes(), (std::set<std::pair<int, int>>{{0x86, 32768}}));
    // Two came back and were sent again: six submitted in all.
    EXPECT_EQ(bench.receiver().submitted(), 6);

    // The end: the four transfers cancelled and collected, the interface released; the
    // error end raised on an orderly stop too.
    EXPECT_EQ(bench.receiver().discarded(), 4);
    EXPECT_EQ(bench.receiver().pendingBulk(), 0);
    EXPECT_EQ(bench.receiver().claims(), 1);
    EXPECT_EQ(bench.receiver().releases(), 1);
    EXPECT_FALSE(bench.log().hasSystem(kLogInfo, "CB result: Timedout 0\n"));
    expectErrorEnd(bench);
}

TEST(ZibReadStart, ClearingEnableFftEndsTheStreamWhileTheReceiverSendsNothing) {
    ReceiverBench bench(ZibModel());
    bench.start();
    // Waits until all four are in flight; with an earlier stop the count of cancelled transfers
    // could be lower.
    ASSERT_TRUE(waitFor([&] { return bench.receiver().pendingBulk() == 4; }));
    // Only the flag is cleared, without bench.stop, so that the wait for the end has a time limit
    // instead of an open join.
    bench.works().setup->set(setup_pos::EnableFFT, '0');
    ASSERT_TRUE(bench.ended());
    // Ended by the bounded event wait, not by the transfers' own 2 s time-out: all four were
    // still held and were cancelled.
    EXPECT_EQ(bench.receiver().discarded(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(
            bench.log().hasSystem(kLogInfo, "CB result: Timedout " + std::to_string(i) + "\n"));
    EXPECT_EQ(bench.receiver().releases(), 1);
    expectErrorEnd(bench);
}

TEST(ZibReadStart, TheProcessStoppingEndsTheStreamWithEnableFftStillSet) {
    ReceiverBench bench(ZibModel());
    bench.start();
    ASSERT_TRUE(waitFor([&] { return bench.receiver().pendingBulk() == 4; }));
    // EnableFFT stays '1' until the bench is destroyed, so only this flag can have ended the
    // thread by the next line.
    bench.works().running = 0;
    EXPECT_TRUE(bench.ended());
}

TEST(ZibReadStart, AnActiveKernelDriverIsDetachedFirst) {
    ReceiverModel model = ZibModel();
    model.kernelDriver = true;
    ReceiverBench bench(model);
    bench.start();
    // The claim comes before this line in the log, so all three entries looked up below are
    // written by then.
    ASSERT_TRUE(
        waitFor([&] { return bench.log().hasSystem(kLogInfo, "SYN transfer starting\n"); }));
    bench.stop();
    const int active = bench.log().indexOfSystem("Kernel Driver Active\n");
    const int detached = bench.log().indexOfSystem("Kernel Driver Detached\n");
    const int claimed = bench.log().indexOfSystem("Interface claimed\n");
    EXPECT_GE(active, 0);
    // Consecutive positions are required: a claim tried before the detach, or any line logged
    // between the steps, breaks the chain.
    EXPECT_EQ(detached, active + 1);
    EXPECT_EQ(claimed, detached + 1);
    EXPECT_EQ(bench.receiver().detaches(), 1);
}

// Start-up failures: each ends the thread through the error end before any transfer.
struct StartFailure {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(ReceiverModel&);
    int level;
    const char* line;
};

class ZibReadStartFailure : public testing::TestWithParam<StartFailure> {};

TEST_P(ZibReadStartFailure, EndsThroughTheErrorEnd) {
    ReceiverModel model = ZibModel();
    // The model has to be changed before the bench is built, because the emulator takes it in its
    // constructor.
    GetParam().change(model);
    ReceiverBench bench(model);
    bench.start();
    // Nothing clears EnableFFT here; the thread has to end by itself.
    ASSERT_TRUE(bench.ended());
    EXPECT_TRUE(bench.log().hasSystem(GetParam().level, GetParam().line));
    EXPECT_EQ(bench.receiver().submitted(), 0);
    EXPECT_FALSE(bench.log().hasSystem(kLogInfo, "SYN transfer starting\n"));
    expectErrorEnd(bench);
}

// The number in a failed line is the count of bytes received: a serial of 31 instead of 32, or an
// offset that is not exactly 4 bytes, ends the start. The T1 and T2 products are found and named,
// but refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZibReadStartFailure,
    testing::Values(StartFailure{"NoReceiver", [](ReceiverModel& m) { m.vendor = 0x1d6b; },
                                 kLogError, "Cannot find QVR Device\n"},
                    StartFailure{"ShortSerial", [](ReceiverModel& m) { m.serialBytes = 31; },
                                 kLogError, "Serial read failed (31)\n"},
                    StartFailure{"ModelT2", [](ReceiverModel& m) { m.product = kQvrT2Product; },
                                 kLogError, "QVR T2 "},
                    StartFailure{"ModelT1", [](ReceiverModel& m) { m.product = kQvrT1Product; },
                                 kLogError, "QVR T1 "},
                    StartFailure{"GlobalOffset", [](ReceiverModel& m) { m.offsetBytes[0] = 2; },
                                 kLogError, "Global Offset failed (2)\n"},
                    StartFailure{"LpOffset", [](ReceiverModel& m) { m.offsetBytes[1] = 3; },
                                 kLogError, "LP Offset failed (3)\n"},
                    StartFailure{"AttOffset", [](ReceiverModel& m) { m.offsetBytes[2] = 0; },
                                 kLogError, "ATT Offset failed (0)\n"}),
    [](const testing::TestParamInfo<StartFailure>& info) { return info.param.name; });

// Failures that are only logged: the stream starts all the same.
struct LoggedFailure {
    const char* name;
    void (*change)(ReceiverModel&);
    // A line that has to appear although the stream goes on.
    const char* line;
};

class ZibReadLoggedFailure : public testing::TestWithParam<LoggedFailure> {};

TEST_P(ZibReadLoggedFailure, IsLoggedAndTheStreamRuns) {
    ReceiverModel model = ZibModel();
    GetParam().change(model);
    ReceiverBench bench(model);
    bench.receiver().queue(Delivery::kSamples);
    bench.start();
    // A recorded spectrum is the proof that the stream got past the failure and handled a
    // transfer.
    ASSERT_TRUE(waitFor([&] { return bench.sent().count() == 1; }));
    bench.stop();
    EXPECT_TRUE(bench.log().hasSystem(kLogInfo, GetParam().line));
    // Holds for the wrong SYN answer too: the start logs the failure and still reaches this line.
    EXPECT_GT(bench.log().indexOfSystem("SYN Enabled\n"), 0);
}

// In "(1 00)" the 1 is the byte count and 00 the answer itself, where 0xE9 is the model's normal
// one. An unknown product causes no failure line, so its row looks for the usual serial line and
// shows that the stream accepts it, unlike T1 and T2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZibReadLoggedFailure,
    testing::Values(LoggedFailure{"DriverVersion",
                                  [](ReceiverModel& m) { m.driverVersion = false; },
                                  "USB Driver Version read failed\n"},
                    LoggedFailure{"HwVersion", [](ReceiverModel& m) { m.hwVersion = false; },
                                  "HW Version read failed\n"},
                    LoggedFailure{"SynAnswer", [](ReceiverModel& m) { m.synAnswer = 0x00; },
                                  "Enable SYN failed (1 00)\n"},
                    LoggedFailure{"OtherProduct", [](ReceiverModel& m) { m.product = 0x7777; },
                                  "Serial: ZIB-EMULATED-0001\n"}),
    [](const testing::TestParamInfo<LoggedFailure>& info) { return info.param.name; });

}  // namespace
