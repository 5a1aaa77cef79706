#pragma once

#include <functional>
#include <thread>
#include <vector>

struct Works;

// Bounded wait (real time) for a condition: true as soon as it holds, false when it still does
// not after timeoutMs.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// Every thread that runs on a test station's record: those a test starts itself, and the
// station threads the starters start on it. stop(), which the destructor runs too so that a
// failed assertion still ends them all, drops the run flag and the run flags of the two
// transceiver links, then joins the test's threads and every station thread. A thread started
// here must therefore end once works.running is 0 or its link's flag is '0'.
class BenchThreads {
  public:
    BenchThreads() = default;
    ~BenchThreads() { stop(); }
    BenchThreads(const BenchThreads&) = delete;
    BenchThreads& operator=(const BenchThreads&) = delete;

    // The record the threads run on; set once, before the first start.
    void attach(Works& works) { works_ = &works; }
    void start(std::function<void()> body);
    void stop();
    // As stop(), but the run flag stays up, as when the operator leaves the interface mode:
    // only for benches whose threads all run on a link's flag.
    void stopLinks();

  private:
    void joinAll();

    Works* works_ = nullptr;
    std::vector<std::thread> threads_;
};
