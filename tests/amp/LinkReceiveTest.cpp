// The link's receive path step by step, with the test writing the far end's bytes itself.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "amp/Crc.h"
#include "amp/Linear.h"
#include "amp/LinearCommands.h"
#include "platform/SerialPort.h"
#include "platform/UniqueFd.h"
#include "support/TestStation.h"

namespace {

struct Line {
    UniqueFd master, slave;
    SerialPort port;
    bool open() {
        int m = -1, s = -1;
        char name[256] = {};
        if (::openpty(&m, &s, name, nullptr, nullptr) != 0) return false;
        master.reset(m);
        slave.reset(s);
        return port.open(name) && port.configure({B115200, 8, 1, true, 0, 0});
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(::write(master.get(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
        // The line hands bytes over a little later; the link's polls take no real time here.
        for (int i = 0; i < 1000 && port.bytesWaiting() < int(bytes.size()); ++i)
            port.waitReadable(1);
        ASSERT_EQ(port.bytesWaiting(), int(bytes.size()));
    }
};

std::string crc(const std::string& text, const char* digitsFormat) {
    char digits[3];
    std::snprintf(digits, sizeof digits, digitsFormat,
                  Sys_Crc8Calculation(text.data(), text.size()));
    return digits;
}

// Steps the waiting link until it leaves the wait (or a bound of steps).
void stepWhileWaiting(Works& w, Line& line, LinkReply& reply) {
    for (int i = 0; i < 3000 && linearProcessStatus == kLinkWaitReply; ++i)
        LinearStep(w, line.port, reply);
}

TEST(LinkReceive, ReplyCrcMustBeUpperCaseHex) {
    // "ER0000;" has a CRC with a letter, "AB1;" one of digits only.
    ASSERT_NE(crc("ER0000;", "%02X"), crc("ER0000;", "%02x"));
    ASSERT_EQ(crc("AB1;", "%02X"), crc("AB1;", "%02x"));
    struct Case {
        std::string frame;
        int state;  // after the wait
    };
    const Case cases[] = {
        {crc("ER0000;", "%02X") + "ER0000;", kLinkDecode},
        {crc("ER0000;", "%02x") + "ER0000;", kLinkStatusPoll},
        {crc("AB1;", "%02x") + "AB1;", kLinkDecode},
        {"0;", kLinkStatusPoll},  // too short to carry a reply
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        TestStation station;
        Works& w = station.works();
        Line line;
        ASSERT_TRUE(line.open());
        LinkReply reply;
        linearProcessStatus = kLinkWaitReply;
        line.send(c.frame);
        stepWhileWaiting(w, line, reply);
        EXPECT_EQ(linearProcessStatus, c.state);
        const bool dropped = c.state == kLinkStatusPoll;
        EXPECT_EQ(reply.count, dropped ? 0 : static_cast<int>(c.frame.size()));
        bool reported = false;
        for (const auto& text : station.log().progressTexts())
            reported |= text.starts_with("**** CHK ERROR!! ");
        EXPECT_EQ(reported, dropped);
        EXPECT_EQ(w.retryTotal, 0);
    }
}

TEST(LinkReceive, RunawayReplyRestartsTheBufferAndSilenceEndsInARetry) {
    TestStation station;
    Works& w = station.works();
    Line line;
    ASSERT_TRUE(line.open());
    LinkReply reply;
    w.lastCmdState = kLinkFrequencyPoll;
    linearProcessStatus = kLinkWaitReply;
    counterrortimeout = 0;
    line.send(std::string(510, 'x'));
    stepWhileWaiting(w, line, reply);
    EXPECT_TRUE(
        station.log().hasProgress("<<<<<<<<<<<<<<<<<<<<ERROR COUNTER LINEAR (CounterLinear)\n"));
    EXPECT_EQ(reply.count, 10);
    // The bytes took no time; the remaining 1500 ms of waiting end the wait.
    EXPECT_EQ(linearProcessStatus, 8);
    EXPECT_EQ(w.retryTotal, 1);
    EXPECT_EQ(station.clock().monotonicMs(), 1500);
}

TEST(LinkReceive, FailedWritesAreGivenUpAfterFourSends) {
    TestStation station;
    Works& w = station.works();
    w.faultMute = 0;
    Line line;
    ASSERT_TRUE(line.open());
    // The far end hangs up: every write of the unit fails from now on.
    line.master.reset();
    line.slave.reset();
    LinkReply reply;
    linearProcessStatus = kLinkStatusPoll;
    for (int i = 0; i < 20000 && w.cmdFailCount == 0; ++i)
        LinearStep(w, line.port, reply);
    EXPECT_EQ(w.cmdFailCount, 1);
    EXPECT_EQ(w.retryTotal, 4);
    int failedWrites = 0;
    for (const auto& l : station.log().systemLines())
        failedWrites += l.text.starts_with("Linear: write of ST; failed");
    EXPECT_EQ(failedWrites, 4);
    // Each send waited out its reply time-out: no spinning on the dead line.
    EXPECT_GE(station.clock().monotonicMs(), 4 * 1500);
    EXPECT_EQ(linearProcessStatus, kLinkStatusPoll);
}

}  // namespace
