#include "sim/web/FrameFeed.h"

#include "platform/ThreadName.h"
#include "sim/web/FramePng.h"

namespace {

// How long after the last request a browser still counts as watching: a page asks again
// within milliseconds of each frame, or after each long wait of its own.
constexpr auto kWatchedFor = std::chrono::seconds(8);
// How long one wait for a screen change lasts before the feed looks whether anyone watches.
constexpr auto kChangeWait = std::chrono::milliseconds(500);

double epochMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

FrameFeed::FrameFeed(const VirtualScreen& screen) : screen_(screen) {
    thread_ = std::thread([this] {
        SetThisThreadName("sim-webframes");
        run();
    });
}

FrameFeed::~FrameFeed() {
    stop();
}

void FrameFeed::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool FrameFeed::watched(std::chrono::steady_clock::time_point now) const {
    return now - lastAsked_ < kWatchedFor;
}

bool FrameFeed::next(uint64_t after, std::chrono::milliseconds timeout, Frame& frame) {
    std::unique_lock lock(mutex_);
    lastAsked_ = std::chrono::steady_clock::now();
    if (idle_) wake_.notify_all();
    const bool ready = wake_.wait_for(lock, timeout, [&] {
        return stopping_ || (!idle_ && latest_.png != nullptr && latest_.count != after);
    });
    if (!ready || stopping_) return false;
    frame = latest_;
    return true;
}

void FrameFeed::run() {
    uint64_t encoded = 0;
    bool any = false;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (!watched(std::chrono::steady_clock::now())) {
                // Nobody watches: forget the frame, which is stale by the time someone comes.
                idle_ = true;
                latest_ = Frame{};
                any = false;
                wake_.wait(lock, [this] {
                    return stopping_ || watched(std::chrono::steady_clock::now());
                });
            }
            idle_ = false;
            if (stopping_) return;
        }
        // The count is read before the pixels: a frame presented in between is encoded again
        // on the next turn, never labelled as older than it is.
        const uint64_t count =
            any ? screen_.waitForChange(encoded, kChangeWait) : screen_.changes();
        if (any && count == encoded) continue;
        const double realized = epochMs();
        auto png = std::make_shared<std::string>();
        const bool done = EncodeFramePng(screen_.pixels(), screen_.info(), *png);
        encoded = count;
        any = true;
        if (!done) continue;  // not mapped yet: wait for the first picture
        {
            std::lock_guard lock(mutex_);
            latest_ = Frame{count, std::move(png), realized};
        }
        wake_.notify_all();
    }
}
