#include "ui/Keyb.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "core/Setup.h"
#include "core/Works.h"
#include "platform/Keyboard.h"

namespace {

// The input layer's event type of keys, the value of a press, and the four keys used.
constexpr uint16_t kEventKey = 1;
constexpr int32_t kKeyPress = 1;
constexpr uint16_t kKeySysRq = 99;
constexpr uint16_t kKeyF12 = 88;
constexpr uint16_t kKeyF11 = 87;
constexpr uint16_t kKeyF10 = 68;

constexpr int kSearchPauseMs = 20000;
// How long a read or a pause waits before it looks at the run flag again: short enough for
// F12 or a stop elsewhere to close the unit within about a second.
constexpr int kWakeMs = 200;

// Waits ms, or less when the station stops; false when it did.
bool pauseWhileRunning(Works& works, int ms) {
    for (int waited = 0; waited < ms && works.running != 0; waited += kWakeMs)
        works.sys.clock->sleepMs(kWakeMs);
    return works.running != 0;
}

// Looks for a keyboard every 20 s until one opens or the station stops.
std::unique_ptr<KeyboardDevice> searchKeyboard(Works& works, std::string& path) {
    Log& log = *works.sys.log;
    while (works.running != 0) {
        path = works.sys.keyboards != nullptr ? works.sys.keyboards->find() : std::string();
        if (!path.empty()) {
            int error = 0;
            std::unique_ptr<KeyboardDevice> device = works.sys.keyboards->open(path, error);
            if (device != nullptr) {
                LogAndErrPrintf(log, kLogInfo, ErrEnd::Newline, "Keyboard opened");
                works.sys.shell->run("stty -echo");
                return device;
            }
            LogAndErrPrintf(log, kLogError, ErrEnd::Newline, "Cannot open %s, error %d -%s",
                            path.c_str(), error, std::strerror(error));
        }
        if (!pauseWhileRunning(works, kSearchPauseMs)) break;
    }
    return nullptr;
}

void screenshot(Works& works) {
    Log& log = *works.sys.log;
    ErrPrintf(log, "launching screenshot\n");
    LogPrintf(log, kLogInfo, "launching screenshot");
    works.sys.shell->run("/usr/bin/fbgrab /tmp/screen.png >/dev/null 2>&1 </dev/null");
    LogPrintf(log, kLogInfo, "launched screenshot");
    ErrPrintf(log, "launched screenshot\n");
}

enum class Keyboard { Kept, Lost, StoppedTheUnit };

// Reads the keyboard until the station stops, F12 stops it, or the keyboard goes away.
Keyboard readKeys(Works& works, KeyboardDevice& device, const std::string& path) {
    Log& log = *works.sys.log;
    while (works.running != 0) {
        KeyEvent event;
        int error = 0;
        const KeyRead read = device.next(event, kWakeMs, error);
        if (read == KeyRead::Quiet) continue;
        if (read == KeyRead::Failed) {
            if (error == EINTR) continue;
            LogPrintf(log, kLogError, "error reading %s, error %d -%s", path.c_str(), error,
                      std::strerror(error));
            return Keyboard::Lost;
        }
        // Releases (0) and the repeats of a held key (2) do nothing: one action per press.
        if (event.type != kEventKey || event.value != kKeyPress) continue;
        switch (event.code) {
            case kKeySysRq:
                screenshot(works);
                break;
            case kKeyF12:
                LogPrintf(log, kLogInfo, "Exited by KEY_F12");
                works.running = 0;
                return Keyboard::StoppedTheUnit;
            case kKeyF11:
                LogPrintf(log, kLogInfo, "Save setup");
                writeSetup(works);
                break;
            case kKeyF10:
                RemoteConnection(works);
                works.updateFlags.fetch_or(kUpdateFlagRemoteService);
                break;
            default:
                break;
        }
    }
    return Keyboard::Kept;
}

}  // namespace

void keyb(Works& works) {
    Log& log = *works.sys.log;
    ErrPrintf(log, "keyb open..\n");
    ErrPrintf(log, "%s\n", std::string(113, '*').c_str());
    LogPrintf(log, kLogInfo, "Keyboard function entered");

    while (works.running != 0) {
        std::string path;
        std::unique_ptr<KeyboardDevice> device = searchKeyboard(works, path);
        if (device == nullptr) break;
        if (works.running != 0) {
            LogAndErrPrintf(log, kLogInfo, ErrEnd::AsLogged,
                            "Continuous keyboard loop started, please end using Control C\n");
        }
        const Keyboard after = readKeys(works, *device, path);
        device.reset();
        if (after == Keyboard::StoppedTheUnit) {
            works.sys.shell->run("/bin/stty sane");
            works.sys.shell->run("/usr/bin/tput clear");
            return;
        }
        // A keyboard pulled out makes every read fail: it is let go, and the search starts
        // again after its pause, so that a device node that lingers costs one line in 20 s.
        if (after == Keyboard::Lost && !pauseWhileRunning(works, kSearchPauseMs)) break;
    }
    works.sys.shell->run("stty sane");
}
