#include "platform/Clock.h"

#include <chrono>
#include <thread>

int64_t SystemClock::monotonicUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

time_t SystemClock::wallTime() {
    return std::time(nullptr);
}

void SystemClock::sleepUs(int64_t us) {
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void VirtualClock::sleepUs(int64_t us) {
    if (us > 0) nowUs_.fetch_add(us);
    // Let the other threads of a test run between virtual sleeps.
    std::this_thread::yield();
}
