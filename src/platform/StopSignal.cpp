#include "platform/StopSignal.h"

#include <atomic>
#include <csignal>

namespace {

// Set from a signal handler and from other threads (the simulator's run timer): a lock-free
// atomic is safe in both places, where a plain sig_atomic_t is a data race between threads.
std::atomic<int> stopFlag{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int) {
    stopFlag = 1;
}

}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool StopRequested() {
    return stopFlag != 0;
}
void RequestStop() {
    stopFlag = 1;
}
void ClearStopRequest() {
    stopFlag = 0;
}
