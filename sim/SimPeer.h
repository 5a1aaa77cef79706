#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "sim/SimPty.h"

// What every simulated peer shares: a pseudo-terminal whose other end the unit opens, and
// one thread that serves it until stop(). A peer gives run(), which loops while running().
// Its destructor must call stop() first, so that the thread ends before the peer's own
// fields go.
class SimPeer {
  public:
    explicit SimPeer(const char* threadName) : threadName_(threadName) {}
    virtual ~SimPeer();
    SimPeer(const SimPeer&) = delete;
    SimPeer& operator=(const SimPeer&) = delete;

    // Opens the pseudo-terminal; devicePath() is then the end the unit opens.
    bool open() { return pty_.open(); }
    const std::string& devicePath() const { return pty_.devicePath(); }
    // False before open() or while the thread runs.
    bool start();
    // Ends the thread's wait on its line and joins it.
    void stop();

  protected:
    // Called on the starting thread before the peer's own thread begins.
    virtual void beforeStart() {}
    virtual void run() = 0;
    bool running() const { return running_.load(); }

    SimPty pty_;

  private:
    const char* threadName_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};
