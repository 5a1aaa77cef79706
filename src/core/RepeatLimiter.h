#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Lines that a busy link would say for every message it carries (an audio packet, a status
// record): each kind is said its first kFreeLines times, then once every kWindowMs, so that a
// working link writes a few lines a second, not hundreds, and the card holding the log lasts.
class RepeatLimiter {
  public:
    static constexpr int kFreeLines = 20;
    static constexpr int64_t kWindowMs = 10000;

    // -1: withhold this one. Otherwise say it now; the value is how many of this kind were
    // withheld since the last one said.
    int admit(std::string_view kind, int64_t nowMs);

  private:
    struct Kind {
        std::string name;
        int said = 0;
        int withheld = 0;
        int64_t lastSaidMs = 0;
    };
    std::mutex mutex_;
    std::vector<Kind> kinds_;
};
