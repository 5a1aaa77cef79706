/*
 * Runs a peer's loop on its own thread; stop() clears the flag before waking the line, so the loop
 * sees it and ends.
 */
#include "sim/SimPeer.h"

#include "platform/ThreadName.h"

SimPeer::~SimPeer() {
    stop();
}

bool SimPeer::start() {
    if (pty_.devicePath().empty() || thread_.joinable()) return false;
    beforeStart();
    running_ = true;
    thread_ = std::thread([this] {
        SetThisThreadName(threadName_);
        run();
    });
    return true;
}

void SimPeer::stop() {
    running_ = false;
    pty_.wake();
    if (thread_.joinable()) thread_.join();
}
