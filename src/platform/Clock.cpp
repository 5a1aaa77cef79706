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

bool readyWithin(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    return n > 0 && (p.revents & (events | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool readableWithin(int fd, int timeoutMs) {
    return readyWithin(fd, POLLIN, timeoutMs);
}

bool writableWithin(int fd, int timeoutMs) {
    return readyWithin(fd, POLLOUT, timeoutMs);
}

}  // namespace

bool SystemClock::waitReadable(int fd, int timeoutMs) {
    return readableWithin(fd, timeoutMs);
}

bool SystemClock::waitWritable(int fd, int timeoutMs) {
    return writableWithin(fd, timeoutMs);
}

bool VirtualClock::waitReadable(int fd, int timeoutMs) {
    for (int waited = 0;; ++waited) {
        if (readableWithin(fd, 0)) return true;
        if (waited >= timeoutMs) return false;
        sleepUs(1000);
    }
}

bool VirtualClock::waitWritable(int fd, int timeoutMs) {
    for (int waited = 0;; ++waited) {
        if (writableWithin(fd, 0)) return true;
        if (waited >= timeoutMs) return false;
        sleepUs(1000);
    }
}

void VirtualClock::sleepUs(int64_t us) {
    if (us > 0) nowUs_.fetch_add(us);
    // Let the other threads of a test run between virtual sleeps.
    std::this_thread::yield();
}
