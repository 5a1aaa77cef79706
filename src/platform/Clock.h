#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

// Time as the station sees it: every sleep, and every wait for a descriptor, comes through
// here.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t monotonicUs() = 0;
    virtual time_t wallTime() = 0;
    virtual void sleepUs(int64_t us) = 0;
    // Waits at most timeoutMs for fd to become readable (or to report hang-up or an error);
    // true when it did. The wait is time as much as a sleep is, so it is the clock's to do.
    virtual bool waitReadable(int fd, int timeoutMs) = 0;

    int64_t monotonicMs() { return monotonicUs() / 1000; }
    void sleepMs(int64_t ms) { sleepUs(ms * 1000); }
};

// Waits of the station's threads are cut into slices this long, so that a thread sees its run
// flag drop within one.
constexpr int kWaitSliceMs = 100;

// Sleeps ms in slices, ending early once wanted() turns false.
template <class Wanted>
void pauseWhile(Clock& clock, int ms, Wanted wanted) {
    for (int slept = 0; slept < ms && wanted(); slept += kWaitSliceMs)
        clock.sleepMs(ms - slept < kWaitSliceMs ? ms - slept : kWaitSliceMs);
}

class SystemClock : public Clock {
  public:
    int64_t monotonicUs() override;
    time_t wallTime() override;
    void sleepUs(int64_t us) override;
    bool waitReadable(int fd, int timeoutMs) override;
};

// Tests: a sleep or a wait with nothing to read only moves the clock on, so a 1.5 s time-out
// takes no real time.
class VirtualClock : public Clock {
  public:
    explicit VirtualClock(time_t wallStart = 1'800'000'000) : wallStart_(wallStart) {}
    int64_t monotonicUs() override { return nowUs_.load(); }
    time_t wallTime() override {
        return wallStart_ + static_cast<time_t>(nowUs_.load() / 1'000'000);
    }
    void sleepUs(int64_t us) override;
    // Looks at fd once per virtual millisecond, the last look at the end of the time-out, so
    // a silent descriptor costs timeoutMs of virtual time and next to no real time.
    bool waitReadable(int fd, int timeoutMs) override;
    void advanceUs(int64_t us) { nowUs_.fetch_add(us); }

  private:
    time_t wallStart_;
    std::atomic<int64_t> nowUs_{0};
};
