#include "platform/StopSignal.h"

#include <atomic>
#include <csignal>

namespace {

// Lock-free, so a signal handler may set it and any thread may read it.
std::atomic<int> stopFlag{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int) { stopFlag.store(1); }

}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool StopRequested() { return stopFlag.load() != 0; }
void RequestStop() { stopFlag.store(1); }
void ClearStopRequest() { stopFlag.store(0); }
