// The station on a sandbox root with simulated peers, for a laptop, CI and the tests.
//   zibyop-sim [--root DIR] [--for SECONDS]
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Station.h"
#include "platform/Platform.h"
#include "platform/StopSignal.h"
#include "sim/PanelSaver.h"
#include "sim/Sandbox.h"
#include "sim/SimShell.h"

namespace {

struct Options {
    std::string root;
    int seconds = -1;
};

int usage() {
    std::fprintf(stderr, "usage: zibyop-sim [--root DIR] [--for SECONDS]\n");
    return 2;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--root") == 0 && hasValue) {
            options.root = argv[++i];
        } else if (std::strcmp(argv[i], "--for") == 0 && hasValue) {
            char* end = nullptr;
            const long seconds = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || seconds < 0 || seconds > 86400 * 365) return false;
            options.seconds = static_cast<int>(seconds);
        } else {
            return false;
        }
    }
    return true;
}

// Ends the run after its time, as Ctrl-C would; wakes early when the station stopped first.
class RunTimer {
  public:
    explicit RunTimer(int seconds) {
        if (seconds < 0) return;
        thread_ = std::thread([this, seconds] {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                RequestStop();
            }
        });
    }
    ~RunTimer() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();
    const std::string root = PrepareSandbox(options.root);
    if (root.empty()) {
        std::fprintf(stderr, "zibyop-sim: cannot prepare the sandbox\n");
        return 1;
    }
    std::fprintf(stderr, "zibyop-sim: sandbox %s\n", root.c_str());
    InstallStopSignals();

    Platform platform;
    platform.paths = Paths(root);
    platform.log = std::make_unique<SystemLog>(true);
    platform.shell = std::make_unique<SimShell>(root, *platform.log);
    platform.clock = std::make_unique<SystemClock>();
    auto screen = std::make_unique<VirtualScreen>();
    const VirtualScreen& panel = *screen;
    platform.screen = std::move(screen);

    PanelSaver saver(panel, root + "/tmp/panel.png");
    RunTimer timer(options.seconds);
    return RunStation(platform);
}
