/*
 * Polls conditions in real time and ends a station's threads by lowering the flags they watch
 * before joining them, since a join on a loop still told to run would hang.
 */
#include "support/BenchThreads.h"

#include <chrono>

#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "core/Works.h"

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    // Only the 2 ms sleeps are counted, so a slow condition stretches the real wait beyond
    // timeoutMs.
    for (int waited = 0; waited < timeoutMs; waited += 2) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Catches a condition that came true during the last sleep; with a timeout of 0 it is the only
    // check.
    return condition();
}

void BenchThreads::start(std::function<void()> body) {
    threads_.emplace_back(std::move(body));
}

void BenchThreads::stop() {
    if (works_ != nullptr) works_->running = 0;
    stopLinks();
}

void BenchThreads::stopLinks() {
    if (works_ != nullptr) {
        // The transceiver links run on their interface-mode flags, not on the run flag.
        works_->setup->set(setup_pos::SerialLink, '0');
        works_->setup->set(setup_pos::CatSerialPoll, '0');
    }
    joinAll();
}

void BenchThreads::joinAll() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    threads_.clear();
    for (StationThread* thread : {&thrGPIO, &thrLin, &thInit, &thAggFw, &thrKey, &thrWsock, &thrSer,
                                  &thrLeggi, &thrScrivi, &thrCat, &thrCatSer, &thrFFT, &thrTime})
        thread->join();
}
