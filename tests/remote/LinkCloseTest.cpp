#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "remote/Frames.h"
#include "remote/LinkWriter.h"
#include "remote/Messages.h"
#include "support/TestStation.h"

namespace {

// Senders keep writing while connections are closed and their descriptor numbers are taken at
// once by something else: no frame may ever land on the newcomer.
TEST(LinkClose, NoFrameReachesADescriptorReusedAfterTheClose) {
    TestStation station(TestStation::Time::kSystem);
    Works& works = station.works();
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop)
            sendWebSockStatusFrame(works, "ORVOTU2", 7);
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join() {
            stop = true;
            thread.join();
        }
    } join{stop, sender};

    int strays = 0;
    int delivered = 0;  // rounds whose own peer got frames: the senders did send
    for (int round = 0; round < 2000 && strays == 0; ++round) {
        int link[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, link), 0);
        works.wsFD = link[0];
        {
            // A connection's life: its writer from the login to the drop, the close after.
            LinkWriter writer(works, link[0]);
            works.wsConnected = 1;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        CloseLink(works, link[0]);
        char got;
        delivered += ::recv(link[1], &got, 1, 0) > 0;
        // The lowest free number is the one just closed: the newcomer gets it.
        int newcomer[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, newcomer), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        char byte;
        strays += ::recv(newcomer[1], &byte, 1, 0) > 0;
        ::close(newcomer[0]);
        ::close(newcomer[1]);
        ::close(link[1]);
    }
    EXPECT_EQ(strays, 0);
    EXPECT_GT(delivered, 0);
}

}  // namespace
