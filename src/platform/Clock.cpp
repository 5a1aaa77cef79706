/*
 * Runs the real clock on the standard library and poll, and the virtual one on an atomic counter.
 * Both waits share one poll helper, which the virtual clock calls with a zero time-out between its
 * own sleeps.
 */
#include "platform/Clock.h"

#include <poll.h>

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

namespace {

bool readableWithin(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

bool SystemClock::waitReadable(int fd, int timeoutMs) {
    return readableWithin(fd, timeoutMs);
}

bool VirtualClock::waitReadable(int fd, int timeoutMs) {
    // With timeoutMs 2 this looks at 0, 1 and 2 ms and sleeps twice; zero or less gives a single
    // look.
    for (int waited = 0;; ++waited) {
        if (readableWithin(fd, 0)) return true;
        if (waited >= timeoutMs) return false;
        sleepUs(1000);
    }
}

void VirtualClock::sleepUs(int64_t us) {
    if (us > 0) nowUs_.fetch_add(us);
    // Let the other threads of a test run between virtual sleeps.
    std::this_thread::yield();
}
