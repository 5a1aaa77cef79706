#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Screen.h"

// The screen's frames for the browsers watching it: one thread waits for the screen to change,
// encodes each new frame once, however many browsers wait for it, and hands it to every
// waiting one at once. While nobody has asked for a frame for a few seconds it sleeps without
// waking, so an unwatched simulator spends nothing on it.
class FrameFeed {
  public:
    struct Frame {
        uint64_t count = 0;                      // the screen's change count it shows
        std::shared_ptr<const std::string> png;  // nullptr: none yet
        double realizedMs = 0;                   // when it was seen, ms of the Unix epoch
    };

    explicit FrameFeed(const VirtualScreen& screen);
    ~FrameFeed();
    FrameFeed(const FrameFeed&) = delete;
    FrameFeed& operator=(const FrameFeed&) = delete;

    // The newest frame when its count is not `after`, else waits for one at most timeout.
    // False when none came in time or the feed stops.
    bool next(uint64_t after, std::chrono::milliseconds timeout, Frame& frame);
    // Wakes every waiting browser with nothing and ends the thread.
    void stop();

  private:
    void run();
    bool watched(std::chrono::steady_clock::time_point now) const;

    const VirtualScreen& screen_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool idle_ = true;
    Frame latest_;
    std::chrono::steady_clock::time_point lastAsked_{};
    std::thread thread_;
};
