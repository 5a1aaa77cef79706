// A silent peer gives its time-out messages at the same moments of the station's clock, however
// the links wait for their bytes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "amp/Linear.h"
#include "amp/LinkBench.h"
#include "links/TrxBench.h"

namespace {

// Stamps each progress text with the virtual time at which the link thread wrote it, and
// passes every line on to the station's own log.
class StampedLog : public Log {
  public:
    StampedLog(Log& inner, Clock& clock) : inner_(inner), clock_(clock) {}
    void system(int level, std::string_view line) override { inner_.system(level, line); }
    void progress(std::string_view text) override {
        {
            // The lock covers the stamp list alone. It is released before the inner log and the
            // callback run, so a callback may call timesOf without locking the same mutex twice.
            std::lock_guard lock(mutex_);
            stamps_.emplace_back(clock_.monotonicMs(), std::string(text));
        }
        inner_.progress(text);
        if (onProgress) onProgress(text);
    }
    // Returns a copy in writing order, so the test thread can go through it while the link adds
    // further stamps.
    std::vector<int64_t> timesOf(const std::string& text) const {
        std::lock_guard lock(mutex_);
        std::vector<int64_t> times;
        for (const auto& [ms, line] : stamps_)
            if (line == text) times.push_back(ms);
        return times;
    }
    std::function<void(std::string_view)> onProgress;  // runs on the writing thread

  private:
    Log& inner_;
    Clock& clock_;
    mutable std::mutex mutex_;
    std::vector<std::pair<int64_t, std::string>> stamps_;
};

// Puts a StampedLog in front of a station's log; stops the link before taking it away.
class Stamping {
  public:
    Stamping(Works& works, std::function<void()> stopLink)
        : works_(works), stopLink_(std::move(stopLink)) {
        original_ = std::move(works.sys.log);
        // The StampedLog keeps a reference to the log that original_ owns, so original_ must be
        // filled first and must outlive it.
        auto stamped = std::make_unique<StampedLog>(*original_, *works.sys.clock);
        log_ = stamped.get();
        works.sys.log = std::move(stamped);
    }
    ~Stamping() {
        // The link thread writes through works.sys.log, so it has to end before the assignment
        // below destroys the StampedLog. From then on log_ points to nothing valid.
        stopLink_();
        works_.sys.log = std::move(original_);
    }
    StampedLog& log() { return *log_; }

  private:
    Works& works_;
    std::function<void()> stopLink_;
    std::unique_ptr<Log> original_;
    StampedLog* log_;
};

bool waitForCount(const StampedLog& log, const std::string& text, size_t count) {
    return waitFor([&] { return log.timesOf(text).size() >= count; }, 20000);
}

TEST(SilenceTimes, TransceiverLinkReportsASilentLineEvery1500MsFrom1499) {
    TrxBench bench(TrxBench::Time::kVirtual);
    Works& works = bench.works();
    // Declared after the bench and so destroyed before it: stopLink still finds a live bench, even
    // when a failed assertion returns early.
    Stamping stamping(works, [&bench] { bench.stop(); });
    const std::string line = "---------------------------------------TIMEOUT serial 1\n";
    // The hold-off runs out at once, so every silence the link finds is reported.
    stamping.log().onProgress = [&works, line](std::string_view text) {
        if (text == line) works.serTimeoutHold = 0;
    };
    // The callback has to be in place by now, because onProgress is a plain std::function that the
    // link thread reads without a lock.
    ASSERT_TRUE(bench.startSerial());
    ASSERT_TRUE(waitForCount(stamping.log(), line, 3));
    const auto times = stamping.log().timesOf(line);
    // The first silence ends at 1499 and the next ones follow 1500 apart: 1499 + 1500 = 2999, 2999
    // + 1500 = 4499. The link may have added more stamps by now, so only the first three are
    // compared.
    EXPECT_EQ(std::vector<int64_t>(times.begin(), times.begin() + 3),
              (std::vector<int64_t>{1499, 2999, 4499}));
}

TEST(SilenceTimes, CatPollGivesUpAfter1499MsAndAsksAgainASecondLater) {
    TrxBench bench(TrxBench::Time::kVirtual);
    bench.ft817().setSilent(true);
    Stamping stamping(bench.works(), [&bench] { bench.stop(); });
    const std::string line = "<<<<<<<<<<<<<<<<<<<<TIMEOUT SERIAL CAT!!!!\n";
    ASSERT_TRUE(bench.startCatPoll());
    ASSERT_TRUE(waitForCount(stamping.log(), line, 3));
    const auto times = stamping.log().timesOf(line);
    // Each further round is a pause of 1000 ms plus 1499 ms of silence: 1499 + 2499 = 3998, 3998 +
    // 2499 = 6497.
    EXPECT_EQ(std::vector<int64_t>(times.begin(), times.begin() + 3),
              (std::vector<int64_t>{1499, 3998, 6497}));
}

TEST(SilenceTimes, AmplifierLinkResendsEvery1500MsThenGivesUp) {
    LinkBench bench(LinkBench::Time::kVirtual);
    Works& works = bench.works();
    bench.amp().goSilent(true);
    Stamping stamping(works, [&bench] { bench.stop(); });
    ASSERT_TRUE(bench.start());
    // The lines below are looked up once, without waiting for them, so the failure count is
    // awaited first.
    ASSERT_TRUE(waitFor([&] { return works.cmdFailCount >= 1; }, 20000));
    std::vector<int64_t> times;
    for (int n = 1; n <= 3; ++n) {
        const std::string retry = "--------------------------------------- ERROR LINEAR: RETRAY ST (" +
                                  std::to_string(n) + " , " + std::to_string(n) + ")\n";
        const auto at = stamping.log().timesOf(retry);
        ASSERT_FALSE(at.empty()) << retry;
        // Only the first stamp of each retry line counts, should the same line be written again in
        // a later round.
        times.push_back(at.front());
    }
    const auto stop = stamping.log().timesOf(
        "---------------------------------------STOP RETRAY!! ST (4, 3) Restart da ST (Timer: "
        "2000)\n");
    ASSERT_FALSE(stop.empty());
    times.push_back(stop.front());
    // Three silences of 1500 ms each bring a retry; the fourth, ending at 6000, makes the link
    // give up.
    EXPECT_EQ(times, (std::vector<int64_t>{1500, 3000, 4500, 6000}));
}

}  // namespace
