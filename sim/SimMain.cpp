// The station on a sandbox root with simulated peers, for a laptop, CI and the tests.
//   zibyop-sim [--root DIR] [--for SECONDS] [--amp SECONDS:ACTION[=VALUE]]...
//              [--trx SECONDS:ACTION[=VALUE]]... [--ft817 SECONDS:ACTION[=VALUE]]...
//              [--console SECONDS:KEY]... [--usb-audio COUNT]
//              [--keys SECONDS:KEY[:HOLD]]...
//              [--panel SECONDS:ACTION[=VALUE]]...
//              [--remote server|client --port P --server ADDR --cat-type SECONDS:TEXT]
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/SimulatedGpio.h"
#include "platform/StopSignal.h"
#include "platform/ThreadName.h"
#include "sim/ConsoleScript.h"
#include "sim/PanelSaver.h"
#include "sim/PanelScript.h"
#include "sim/RemoteOptions.h"
#include "sim/Sandbox.h"
#include "sim/SimKeyboard.h"
#include "sim/SimShell.h"
#include "sim/amp/AmpController.h"
#include "sim/amp/AmpScript.h"
#include "sim/io/IoBoard.h"
#include "sim/io/KeyScript.h"
#include "sim/trx/Ft817.h"
#include "sim/trx/TrxAttach.h"
#include "sim/trx/TrxController.h"
#include "sim/trx/TrxScript.h"
#include "sim/web/WebPanel.h"
#include "station/Station.h"

namespace {

// What the command line leaves for main. The script lists keep the order of the arguments, and a
// field whose option is absent keeps the default given here.
struct Options {
    std::string root;
    // Negative means no time limit: RunTimer then starts no thread. Zero is a valid limit and asks
    // for the stop as soon as the timer thread runs.
    int seconds = -1;
    std::vector<AmpScriptStep> amp;
    // These four scripts share one step type of time, action and value. The parser called for each
    // option decides which actions it accepts.
    std::vector<TrxScriptStep> trx, ft817, console, panel;
    std::vector<KeyPress> keys;
    bool web = false;
    // Meaningful only while web is true; parse sets the flag after the address has been accepted.
    WebAddress webAddress;
    int usbAudio = 1;
    RemoteOptions remote;
};

// Returns the exit status for a bad command line, 2, so that main can tell it from a failed
// set-up, 1. The text is a printf format whose closing %s takes kRemoteUsage, so a percent sign
// added to it must be doubled.
int usage() {
    std::fprintf(
        stderr,
        "usage: zibyop-sim [--root DIR] [--for SECONDS] [--amp SECONDS:ACTION[=VALUE]]...\n"
        "  amplifier actions: drive=W swr=S model=60|120 freq=HZ sensor1=COUNTS\n"
        "  sensor2=COUNTS protect=BITS silent talk reset corrupt[=COUNT] refuse=PREFIX[*COUNT]\n"
        "  (the next COUNT replies broken, or commands starting with PREFIX refused; 1-1000)\n"
        "  --trx SECONDS:ACTION[=VALUE]: freq=HZ vfo=A|B mode=CODE stop stream garbage=BYTES\n"
        "  an=0|1 (the AN request: with the amplifier's input-power trip, protect=0x20, it\n"
        "  gives the PWR IN fault)\n"
        "  --ft817 SECONDS:ACTION[=VALUE]: freq=HZ silent talk badnibble goodnibble\n"
        "  --console SECONDS:KEY: a key of the console keyboard, F10 F11 F12 SysRq\n"
        "  --usb-audio COUNT: the transceiver's USB audio codecs plugged in (default 1)\n"
        "  --keys SECONDS:KEY[:HOLD]: panel key 1-6 down at SECONDS for HOLD s (a tap)\n"
        "  --panel SECONDS:ACTION[=VALUE]: view=1-5 status menu[=0-30] table main\n"
        "  --web [ADDR:]PORT: the panel in a web browser (ADDR 127.0.0.1 unless given)\n%s",
        kRemoteUsage);
    return 2;
}

// Fills options from left to right and stops at the first argument it cannot accept, leaving the
// earlier ones stored. A repeated script option adds a step, while a repeated --root or --for
// replaces the value. An option that lacks its value fails the hasValue test in its branch and
// ends in the last else, as an unknown one does.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        bool badRemote = false;
        // The remote parser moves i onto the value itself, so the loop's own ++i goes on to the
        // next option: with "--port 5000", i enters at "--port" and leaves at "5000". A remote
        // option without a value also returns true, with badRemote set.
        if (ParseRemoteOption(argc, argv, i, options.remote, badRemote)) {
            if (badRemote) return false;
        } else if (std::strcmp(argv[i], "--root") == 0 && hasValue) {
            options.root = argv[++i];
        } else if (std::strcmp(argv[i], "--for") == 0 && hasValue) {
            char* end = nullptr;
            const long seconds = std::strtol(argv[++i], &end, 10);
            // The limit is 86400 * 365 = 31536000 seconds, a year, which fits an int. Trailing
            // text such as "10s" leaves end on the "s" and is refused; a number too large for long
            // is clamped by strtol and fails the upper bound.
            if (*end != '\0' || seconds < 0 || seconds > 86400 * 365) return false;
            options.seconds = static_cast<int>(seconds);
        } else if (std::strcmp(argv[i], "--amp") == 0 && hasValue) {
            AmpScriptStep step;
            if (!ParseAmpScriptStep(argv[++i], step)) return false;
            options.amp.push_back(step);
        } else if (std::strcmp(argv[i], "--trx") == 0 && hasValue) {
            TrxScriptStep step;
            if (!ParseTrxScriptStep(argv[++i], step)) return false;
            options.trx.push_back(step);
        } else if (std::strcmp(argv[i], "--ft817") == 0 && hasValue) {
            TrxScriptStep step;
            if (!ParseFt817ScriptStep(argv[++i], step)) return false;
            options.ft817.push_back(step);
        } else if (std::strcmp(argv[i], "--console") == 0 && hasValue) {
            TrxScriptStep step;
            if (!ParseConsoleStep(argv[++i], step)) return false;
            options.console.push_back(step);
        } else if (std::strcmp(argv[i], "--usb-audio") == 0 && hasValue) {
            char* end = nullptr;
            const long count = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || count < 0 || count > 16) return false;
            options.usbAudio = static_cast<int>(count);
        } else if (std::strcmp(argv[i], "--keys") == 0 && hasValue) {
            KeyPress press;
            if (!ParseKeyPress(argv[++i], press)) return false;
            options.keys.push_back(press);
        } else if (std::strcmp(argv[i], "--panel") == 0 && hasValue) {
            TrxScriptStep step;
            if (!ParsePanelScriptStep(argv[++i], step)) return false;
            options.panel.push_back(step);
        } else if (std::strcmp(argv[i], "--web") == 0 && hasValue) {
            if (!ParseWebAddress(argv[++i], options.webAddress)) return false;
            options.web = true;
        } else {
            return false;
        }
    }
    return true;
}

// Ends the run after its time, as Ctrl-C would; wakes early when the station stopped first.
class RunTimer {
  public:
    // The thread captures this, so the timer must stay where it was built until the destructor has
    // joined the thread.
    explicit RunTimer(int seconds) {
        if (seconds < 0) return;
        thread_ = std::thread([this, seconds] {
            SetThisThreadName("sim-timer");
            std::unique_lock lock(mutex_);
            // wait_for returns the predicate's value: false means the time ran out with no stop
            // under way, true that the destructor set the flag. Testing the flag also covers a
            // spurious wake-up and a flag set before the wait began.
            if (!wake_.wait_for(lock, std::chrono::seconds(seconds),
                                [this] { return stopping_; })) {
                RequestStop();
            }
        });
    }
    ~RunTimer() {
        {
            // The flag changes under the mutex so that the change cannot fall between the thread's
            // test and its sleep. The wake-up would then be missed, and with --for 3600 the join
            // could block for up to an hour.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// The unit opens its amplifier port at /dev/ttyAMA0 under the root: point it at the
// simulated controller's pseudo-terminal.
bool attachAmplifier(const std::string& root, const AmpController& controller) {
    namespace fs = std::filesystem;
    const fs::path link = fs::path(root) / "dev/ttyAMA0";
    std::error_code error;
    // A sandbox kept from an earlier run still holds a link to a terminal that may be gone.
    // symlink_status looks at the link itself, so a dangling one is found and removed too.
    // Anything else in that place stays and makes create_symlink fail.
    if (fs::is_symlink(fs::symlink_status(link, error))) fs::remove(link, error);
    fs::create_symlink(controller.devicePath(), link, error);
    return !error;
}

}  // namespace

// Builds the simulated peers first and runs the station last. Locals are destroyed in reverse
// order, so a script or callback must be declared after the peer it refers to.
int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();
    // The address to open comes first, before the sandbox: it is what a person looks for.
    WebPanel web;
    if (options.web) {
        std::string why;
        // A failed bind ends the run before a fresh sandbox folder has been made, so none is left
        // behind.
        if (!web.bind(options.webAddress, why)) {
            std::fprintf(stderr, "zibyop-sim: %s\n", why.c_str());
            return 1;
        }
        std::fprintf(stderr, "zibyop-sim: panel at %s\n", web.url().c_str());
    }
    std::vector<std::string> sandboxNotices;
    const std::string root = PrepareSandbox(options.root, &sandboxNotices);
    // Printed before the root is tested, because PrepareSandbox can add notices and still fail at
    // a later step.
    for (const std::string& notice : sandboxNotices)
        std::fprintf(stderr, "zibyop-sim: %s\n", notice.c_str());
    if (root.empty()) {
        std::fprintf(stderr, "zibyop-sim: cannot prepare the sandbox\n");
        return 1;
    }
    std::fprintf(stderr, "zibyop-sim: sandbox %s\n", root.c_str());
    InstallStopSignals();

    Platform platform;
    platform.paths = Paths(root);
    platform.log = std::make_unique<SystemLog>(true);
    platform.clock = std::make_unique<SystemClock>();
    auto shell = std::make_unique<SimShell>(root, *platform.log, *platform.clock);
    auto screen = std::make_unique<VirtualScreen>();
    // Taken before the pointer is moved into platform. The move hands over ownership and leaves
    // the object where it is, so the reference holds as long as platform keeps this screen.
    const VirtualScreen& panel = *screen;
    shell->setScreen(&panel);
    shell->setUsbAudioDevices(options.usbAudio);
    platform.shell = std::move(shell);
    platform.screen = std::move(screen);
    platform.keyboards = std::make_unique<EventKeyboards>(platform.paths, *platform.clock);
    auto gpioBlock = std::make_unique<SimulatedGpio>(platform.clock.get());
    // The same pattern as for the screen: the concrete type stays reachable here after platform
    // has taken ownership.
    SimulatedGpio& gpio = *gpioBlock;  // the panel keys: setKeyDown, holdKey
    platform.gpio = std::move(gpioBlock);

    AmpController amplifier(platform.log.get());
    amplifier.keepHistory(256);  // nobody reads it in a run: enough for a look in a debugger
    // The order matters: the link needs the device path of an opened controller, and the
    // controller starts once the link is in place.
    if (!amplifier.open() || !attachAmplifier(root, amplifier) || !amplifier.start()) {
        std::fprintf(stderr, "zibyop-sim: cannot attach the simulated amplifier\n");
        return 1;
    }
    AmpScriptRunner ampScript(amplifier, options.amp);

    // The station transceiver keys the amplifier with its tuning carrier.
    TrxController transceiver(platform.log.get());
    // Set before start(), so the transceiver does not run without its drive callback. The
    // amplifier is declared earlier and outlives the transceiver that refers to it.
    transceiver.onDrive([&amplifier](float watts) { amplifier.transmit(watts); });
    Ft817 catPeer;
    // The setup is seeded ahead of SimRemote, which reads the setup file and writes it back with
    // the link's settings. Each peer then follows the amplifier's order: open, link, start.
    if (!SeedSandboxSetup(root) || !transceiver.open() ||
        !AttachPeer(root, "/dev/ttyUSB1", transceiver.devicePath()) || !transceiver.start() ||
        !catPeer.open() || !AttachPeer(root, "/dev/ttyUSB2", catPeer.devicePath()) ||
        !catPeer.start()) {
        std::fprintf(stderr, "zibyop-sim: cannot attach the simulated transceivers\n");
        return 1;
    }
    TrxScriptRunner trxScript(options.trx, [&transceiver](const TrxScriptStep& step) {
        ApplyTrxScriptStep(transceiver, step);
    });
    TrxScriptRunner ft817Script(options.ft817, [&catPeer](const TrxScriptStep& step) {
        ApplyFt817ScriptStep(catPeer, step);
    });

    // The service keyboard is plugged in from the start; the station finds it once its
    // keyboard thread runs, and keys pressed before that are lost, as on the unit.
    SimKeyboard keyboard(root);
    if (!keyboard.plugIn()) {
        std::fprintf(stderr, "zibyop-sim: cannot make the console keyboard\n");
        return 1;
    }
    Log& log = *platform.log;
    // A key pressed while no program has the keyboard open is logged as lost and not tried again.
    TrxScriptRunner consoleScript(options.console, [&keyboard, &log](const TrxScriptStep& step) {
        if (keyboard.pressKey(step.action)) {
            ErrPrintf(log, "sim console: %s pressed\n", step.action.c_str());
        } else {
            ErrPrintf(log, "sim console: %s lost, the keyboard is not open\n", step.action.c_str());
        }
    });
    // Without --remote the constructor returns at once and ok() stays true. Otherwise it rewrites
    // the setup file and replaces platform.usb, so it has to come before RunStation.
    SimRemote remote(root, options.remote, platform, *platform.log);
    if (!remote.ok()) {
        std::fprintf(stderr, "zibyop-sim: cannot set up the remote link\n");
        return 1;
    }

    // The I/O board measures the simulated amplifier's supply.
    IoBoard board;
    // The model is read at each measurement, so a model=60 step in the amplifier script shows in
    // the supply during the run. Both fields come from one copy and therefore belong together.
    board.measure([&amplifier] {
        const AmpModel model = amplifier.model();
        IoBoard::Supply supply;
        supply.model120 = model.model120;
        supply.voltsAmp = model.supplyV();
        return supply;
    });
    gpio.attach(board);
    ScheduleKeyPresses(gpio, *platform.clock, options.keys);
    // Panel steps act on the station's record: they wait for start-up and end before shutdown.
    StationHandle station;
    TrxScriptRunner panelScript(options.panel, [&station](const TrxScriptStep& step) {
        const bool applied =
            station.with([&step](Works& works) { ApplyPanelScriptStep(works, step); });
        // A step that was not applied prints nothing. The "=" appears only with a value: "menu=5",
        // but plain "status".
        if (applied)
            std::fprintf(stderr, "sim panel: %s%s%s\n", step.action.c_str(),
                         step.value.empty() ? "" : "=", step.value.c_str());
    });
    // Declared after panelScript and so destroyed before it: the handle is closed by the time the
    // runner is torn down. The callback given to RunStation can close it as well, so close() has
    // to bear a second call.
    struct CloseOnExit {
        StationHandle& handle;
        ~CloseOnExit() { handle.close(); }
    } closeOnExit{station};

    PanelSaver saver(panel, root + "/tmp/panel.png");
    WebPeers webPeers{&panel, &amplifier, &transceiver, &catPeer, {}, {}};
    // The panel keys report success unconditionally, whereas the console key below reports whether
    // a reader took the press.
    webPeers.panelKey = [&gpio](int key, bool down) {
        gpio.setKeyDown(key, down);
        return true;
    };
    webPeers.consoleKey = [&keyboard](int code) {
        return keyboard.press(static_cast<uint16_t>(code));
    };
    // A null panel stands for a run without --web. Both callbacks are set by now, and the peers
    // outlive webRun because they are declared above it.
    WebPanelRun webRun(options.web ? &web : nullptr, webPeers);
    // The time counts from here, so preparing the sandbox and peers is not part of it, while the
    // station's start-up is.
    RunTimer timer(options.seconds);
    const auto receiverStart = remote.afterStart();
    // A non-null works opens the station to panel steps and then, on a remote server, starts the
    // receiver's stream. Null withdraws the record, so that later panel steps no longer reach it.
    return RunStation(platform, [&station, receiverStart](Works* works) {
        if (works != nullptr) {
            station.attach(works);
            if (receiverStart != nullptr) receiverStart(*works);
        } else {
            station.close();
        }
    });
}
