// The thread every simulated peer runs on: started once it has a line, named, ended by stop.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "platform/ThreadName.h"
#include "sim/SimPeer.h"

namespace {

// A peer that notes where its thread runs and how its waits end.
class ProbePeer : public SimPeer {
  public:
    ProbePeer() : SimPeer("sim-probe-with-a-long-name") {}
    ~ProbePeer() override { stop(); }

    std::string threadName() const {
        std::lock_guard lock(mutex_);
        return threadName_;
    }
    int starts() const {
        std::lock_guard lock(mutex_);
        return starts_;
    }

  private:
    void beforeStart() override {
        std::lock_guard lock(mutex_);
        ++starts_;
    }
    void run() override {
        {
            std::lock_guard lock(mutex_);
            threadName_ = ThisThreadName();
        }
        uint8_t byte = 0;
        // A wait far longer than any test: only stop() can end it.
        while (running())
            pty_.read(&byte, 1, 60'000);
    }

    mutable std::mutex mutex_;
    std::string threadName_;
    int starts_ = 0;
};

TEST(SimPeer, StartsOnlyWithALineAndOnceAndStopEndsItsWait) {
    ProbePeer peer;
    EXPECT_FALSE(peer.start());  // no line yet
    EXPECT_EQ(peer.starts(), 0);
    ASSERT_TRUE(peer.open());
    EXPECT_FALSE(peer.devicePath().empty());
    ASSERT_TRUE(peer.start());
    EXPECT_FALSE(peer.start());  // already running
    EXPECT_EQ(peer.starts(), 1);
    peer.stop();  // returns only when the thread has ended
    // The kernel keeps 15 characters of a thread's name.
    EXPECT_EQ(peer.threadName(), "sim-probe-with-");
}

}  // namespace
