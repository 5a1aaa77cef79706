#include "platform/SerialPort.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "platform/Clock.h"
#include "platform/UniqueFd.h"

namespace {

// The far end of a pseudo-terminal pair, as the simulated peers hold it.
struct PtyPair {
    UniqueFd master;
    std::string slavePath;

    PtyPair() {
        int m = -1, s = -1;
        char name[256] = {};
        if (::openpty(&m, &s, name, nullptr, nullptr) == 0) {
            master.reset(m);
            ::close(s);
            slavePath = name;
        }
    }
};

TEST(SerialPort, RawBytesTravelBothWaysOverAPseudoTerminal) {
    PtyPair pty;
    ASSERT_TRUE(pty.master.valid());
    SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath));
    ASSERT_TRUE(port.configure({B115200, 8, 1, true, 0, 0}));

    // Raw mode: no line editing, CR and LF pass untouched, ';' needs no newline.
    const std::string reply = "A1ST;\r\n\x03";
    ASSERT_EQ(::write(pty.master.get(), reply.data(), reply.size()), ssize_t(reply.size()));
    ASSERT_TRUE(port.waitReadable(1000));
    EXPECT_EQ(port.bytesWaiting(), int(reply.size()));
    char buffer[16] = {};
    EXPECT_EQ(port.read(buffer, sizeof buffer), ssize_t(reply.size()));
    EXPECT_EQ(std::string(buffer, reply.size()), reply);

    EXPECT_EQ(port.write("FM;", 3), 3);
    char echo[8] = {};
    ASSERT_EQ(::read(pty.master.get(), echo, sizeof echo), 3);
    EXPECT_EQ(std::string(echo, 3), "FM;");
}

TEST(SerialPort, WaitEndsAfterItsTimeOutWhenThePeerIsSilent) {
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath));
    ASSERT_TRUE(port.configure({}));
    EXPECT_FALSE(port.waitReadable(20));
    EXPECT_EQ(port.bytesWaiting(), 0);
}

TEST(SerialPort, WriteGivesUpWhenTheFarEndNeverReads) {
    PtyPair pty;
    ASSERT_TRUE(pty.master.valid());
    SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath));
    ASSERT_TRUE(port.configure({}));
    // Far more than a line holds: once it is full the write waits its time-out and returns
    // what went out instead of blocking for good.
    const std::string flood(1 << 20, 'x');
    const ssize_t written = port.write(flood.data(), flood.size(), 20);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, ssize_t(flood.size()));
    // The line is still usable once the far end reads again.
    ::fcntl(pty.master.get(), F_SETFL, ::fcntl(pty.master.get(), F_GETFL) | O_NONBLOCK);
    char drain[4096];
    while (::read(pty.master.get(), drain, sizeof drain) > 0) {
    }
    EXPECT_EQ(port.write("ST;", 3, 20), 3);
}

TEST(SerialPort, WaitForBytesSpendsTheClocksTimeOnlyWhenNothingComes) {
    PtyPair pty;
    ASSERT_TRUE(pty.master.valid());
    SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath));
    ASSERT_TRUE(port.configure({}));
    VirtualClock clock;

    SerialPort::Wait wait = port.waitForBytes(clock, 250);
    EXPECT_EQ(wait.bytes, 0);
    EXPECT_EQ(wait.waitedMs, 250);
    EXPECT_EQ(clock.monotonicMs(), 250);

    ASSERT_EQ(::write(pty.master.get(), "21ST;", 5), 5);
    ASSERT_TRUE(port.waitReadable(1000));
    wait = port.waitForBytes(clock, 100);
    EXPECT_EQ(wait.bytes, 5);
    EXPECT_EQ(wait.waitedMs, 0);
    EXPECT_EQ(clock.monotonicMs(), 250);
    char reply[8];
    ASSERT_EQ(port.read(reply, sizeof reply), 5);

    // A line whose far end has hung up reports itself readable at once; the wait is still
    // spent in full, so a caller's loop cannot spin on it.
    pty.master.reset();
    wait = port.waitForBytes(clock, 100);
    EXPECT_EQ(wait.bytes, 0);
    EXPECT_EQ(wait.waitedMs, 100);
    EXPECT_EQ(clock.monotonicMs(), 350);
}

TEST(SerialPort, OpenFailsOnAMissingDevice) {
    SerialPort port;
    EXPECT_FALSE(port.open("/nonexistent/ttyAMA0"));
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
